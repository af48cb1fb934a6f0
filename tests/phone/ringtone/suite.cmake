add_test_suite(phone_ringtone_tests DIR phone/ringtone DEPS phone LABELS sound)
add_dependencies(phone_ringtone_tests phone_sounds)
