# The headless phone: its command line, and the engine's messages as its
# message-only window receives them (a window needs the display).
add_test_suite(phone_headless_tests DIR phone/headless DEPS headless LABELS display)
