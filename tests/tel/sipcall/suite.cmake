add_test_suite(tel_sip_call_tests DIR tel/sipcall DEPS tel_sip PEERS)
# The local leg is the call layer's sound endpoint on the call tests' own
# sound driver.
target_sources(tel_sip_call_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/tel/call/call_doubles.cpp
                                         ${PROJECT_SOURCE_DIR}/tests/tel/sipendpoint/endpoint_support.cpp)
# The peers' state (baresip's recordings) lives in the build tree.
add_test_paths(tel_sip_call_tests TEL_SIP_PEERS_DIR "${CMAKE_BINARY_DIR}/peers"
  TEL_SIP_ENDPOINT_SCENARIOS "${PROJECT_SOURCE_DIR}/tests/tel/sipendpoint/scenarios")
# Calls through the registrar of the SIP suites; real-time audio runs alone.
set_tests_properties(tel_sip_call_tests PROPERTIES RESOURCE_LOCK sip_registrar RUN_SERIAL TRUE)
