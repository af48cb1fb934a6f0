add_test_suite(phone_models_tests DIR phone/models DEPS phone)
