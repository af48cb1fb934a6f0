add_test_suite(codec_engine_tests DIR codec-engine DEPS codec_engine pbaseex pbase_audio)
