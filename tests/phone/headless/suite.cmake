# The headless phone: its command line, the engine's messages as its
# message-only window receives them (a window needs the display), and the
# program itself registered at the loopback registrar, fed mutated datagrams.
add_test_suite(phone_headless_tests DIR phone/headless DEPS headless LABELS display PEERS)
add_dependencies(phone_headless_tests VarnelHeadless)
add_test_paths(phone_headless_tests TEL_HEADLESS_FEEDER "${CMAKE_CURRENT_LIST_DIR}/corpus_feeder.py")
# It registers as 1000, as the SIP suites do.
set_tests_properties(phone_headless_tests PROPERTIES RESOURCE_LOCK "display;sip_registrar")
