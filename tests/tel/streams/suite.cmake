add_test_suite(tel_streams_tests DIR tel/streams DEPS tel)
