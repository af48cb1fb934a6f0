add_test_suite(tel_transport_tests DIR tel/transports DEPS tel)
# The SIP peers read the tests' own scenario files from the source tree.
add_test_paths(tel_transport_tests TEL_TRANSPORT_TEST_DATA "${CMAKE_CURRENT_LIST_DIR}")
