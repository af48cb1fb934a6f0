add_test_suite(tel_sip_call_tests DIR tel/sipcall DEPS tel_sip PEERS)
# The peers' state (baresip's recordings) lives in the build tree.
target_compile_definitions(tel_sip_call_tests PRIVATE TEL_SIP_PEERS_DIR="${CMAKE_BINARY_DIR}/peers")
# Calls through the registrar of the SIP suites; real-time audio runs alone.
set_tests_properties(tel_sip_call_tests PROPERTIES RESOURCE_LOCK sip_registrar RUN_SERIAL TRUE)
