add_test_suite(phone_settings_tests DIR phone/settings DEPS phone)
# The registry store is the prefix's one key of the phone's settings, which
# the window suites' phones read and write too.
set_tests_properties(phone_settings_tests PROPERTIES RESOURCE_LOCK settings_registry)
