# The phone engine against the call layer with the call suite's doubles
# (sound driver, a protocol endpoint standing in for SIP) and against the
# registrar on loopback. Timers run on a manual clock.
add_test_suite(phone_engine_tests DIR phone/engine DEPS phone_engine PEERS)
target_sources(phone_engine_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../tel/call/call_doubles.cpp)
# The registrar's location table is shared with the SIP suites.
set_tests_properties(phone_engine_tests PROPERTIES RESOURCE_LOCK sip_registrar)
