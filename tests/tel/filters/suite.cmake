add_test_suite(tel_filter_tests DIR tel/filters DEPS tel)
# The echo canceller's engine double is the front end's own test double.
target_sources(tel_filter_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/pbase/audio/aec_engine_double.cpp)
