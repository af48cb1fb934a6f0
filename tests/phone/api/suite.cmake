# The phone command window: a real hidden window under the virtual display,
# driven by window messages from the test thread.
add_test_suite(phone_api_tests DIR phone/api DEPS phone LABELS display)
# Its settings live in the registry store that phone_settings_tests empties.
set_property(TEST phone_api_tests APPEND PROPERTY RESOURCE_LOCK settings_registry)
