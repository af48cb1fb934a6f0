add_test_suite(pbase_runtime_tests DIR pbase/runtime DEPS pbaseex)
