add_test_suite(pbase_sound_tests DIR pbase/sound DEPS pbase_audio LABELS sound)
