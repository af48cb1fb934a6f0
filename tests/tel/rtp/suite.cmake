add_test_suite(tel_rtp_tests DIR tel/rtp DEPS tel PEERS)
