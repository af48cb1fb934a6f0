add_test_suite(tel_sip_endpoint_tests DIR tel/sipendpoint DEPS tel_sip PEERS)
# sipp reads the scenarios from the source tree.
add_test_paths(tel_sip_endpoint_tests TEL_SIP_ENDPOINT_SCENARIOS "${CMAKE_CURRENT_LIST_DIR}/scenarios")
# The registrar's location table is shared with the SIP suite's own tests.
# The refresh tests wait on the registrar's answers in real time: they run
# alone, not beside suites that load the machine.
set_tests_properties(tel_sip_endpoint_tests PROPERTIES RESOURCE_LOCK sip_registrar RUN_SERIAL TRUE)
