add_test_suite(tel_sip_tests DIR tel/sip DEPS tel_sip PEERS)
# The torture corpus is read from the source tree; the messages the layer
# prints are written to the build tree for the native reference below.
set(TEL_SIP_PRINTED ${CMAKE_BINARY_DIR}/sip-printed)
add_test_paths(tel_sip_tests TEL_SIP_TEST_DATA "${CMAKE_CURRENT_LIST_DIR}"
  TEL_SIP_PRINTED_DIR "${TEL_SIP_PRINTED}")
set_tests_properties(tel_sip_tests PROPERTIES FIXTURES_SETUP sip_printed)

# libosip2, natively (host compiler, not under Wine), must parse every
# message the suite printed.
add_test(NAME tel_sip_reference_check
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/native/native.sh check ${CMAKE_BINARY_DIR}/sip-reference
                 ${TEL_SIP_PRINTED})
set_tests_properties(tel_sip_reference_check PROPERTIES FIXTURES_REQUIRED sip_printed)
# The registrar's location table is shared with the endpoint suite.
set_tests_properties(tel_sip_tests PROPERTIES RESOURCE_LOCK sip_registrar)
