add_test_suite(pbase_network_tests DIR pbase/network DEPS pbaseex PEERS)
