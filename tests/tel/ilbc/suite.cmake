add_test_suite(tel_ilbc_tests DIR tel/ilbc DEPS tel)
