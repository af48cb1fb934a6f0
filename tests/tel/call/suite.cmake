add_test_suite(tel_call_tests DIR tel/call DEPS tel PEERS)
