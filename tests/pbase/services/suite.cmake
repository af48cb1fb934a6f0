add_test_suite(pbase_services_tests DIR pbase/services DEPS pbaseex)
