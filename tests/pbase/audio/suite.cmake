add_test_suite(pbase_audio_tests DIR pbase/audio DEPS pbase_audio)
