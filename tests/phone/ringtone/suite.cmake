add_test_suite(phone_ringtone_tests DIR phone/ringtone DEPS phone LABELS sound)
