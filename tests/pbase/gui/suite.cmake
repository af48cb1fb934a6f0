add_test_suite(pbase_gui_tests DIR pbase/gui DEPS pbaseex LABELS display)
