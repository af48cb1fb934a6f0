add_test_suite(phone_settings_tests DIR phone/settings DEPS phone)
