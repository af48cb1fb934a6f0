add_test_suite(tel_sip_tests DIR tel/sip DEPS tel_sip)
# The torture corpus is read from the source tree.
target_compile_definitions(tel_sip_tests PRIVATE TEL_SIP_TEST_DATA="${CMAKE_CURRENT_LIST_DIR}")
