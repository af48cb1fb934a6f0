add_test_suite(tel_media_tests DIR tel/media DEPS tel)
