# The call layer on the sound server's real devices; the doubles are the call
# suite's own.
add_test_suite(tel_call_sound_tests DIR tel/call_sound DEPS tel LABELS sound)
target_sources(tel_call_sound_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../call/call_doubles.cpp)
