add_test_suite(pbase_objects_tests DIR pbase/objects DEPS pbase_core)
