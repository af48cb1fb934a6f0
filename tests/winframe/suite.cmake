# The application class layer: real windows under the virtual display, and
# its WinINet classes against the tests' HTTP server on loopback.
add_test_suite(winframe_tests DIR winframe DEPS winframe pbaseex LABELS display PEERS)
