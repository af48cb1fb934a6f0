# The GUI's own parts: real windows under the virtual display.
add_test_suite(gui_tests DIR gui DEPS gui pbaseex LABELS display)
