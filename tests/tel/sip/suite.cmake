add_test_suite(tel_sip_tests DIR tel/sip DEPS tel_sip)
