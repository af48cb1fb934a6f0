# The phone engine against the call layer with the call suite's doubles
# (sound driver, a protocol endpoint standing in for SIP) and against the
# registrar on loopback. Timers run on a manual clock.
add_test_suite(phone_engine_tests DIR phone/engine DEPS phone_engine PEERS)
# The SIP endpoint suite's support brings the loopback-only interface table:
# every listener and transport of the engine stays on 127.0.0.1.
target_sources(phone_engine_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../tel/call/call_doubles.cpp
                                          ${CMAKE_CURRENT_LIST_DIR}/../../tel/sipendpoint/endpoint_support.cpp
                                          ${CMAKE_CURRENT_LIST_DIR}/../../tel/sipcall/baresip_client.cpp)
# The window's texts of a call state, to see what a report would show.
target_sources(phone_engine_tests PRIVATE ${PROJECT_SOURCE_DIR}/src/app/StatusTexts.cpp)
# The registrar's location table and baresip are shared with the SIP suites;
# real-time audio runs alone.
set_tests_properties(phone_engine_tests PROPERTIES RESOURCE_LOCK sip_registrar RUN_SERIAL TRUE)
add_test_paths(phone_engine_tests TEL_SIP_ENDPOINT_SCENARIOS "${CMAKE_CURRENT_LIST_DIR}/../../tel/sipendpoint/scenarios"
  ENGINE_SCENARIOS "${CMAKE_CURRENT_LIST_DIR}/scenarios"
  ENGINE_PEERS_DIR "${CMAKE_BINARY_DIR}/peers")
