# The application class layer: real windows under the virtual display, and
# its WinINet classes against the tests' HTTP server on loopback.
add_test_suite(winframe_tests DIR winframe DEPS winframe pbaseex LABELS display PEERS)
# Its HTTPS tests make their certificates with openssl and run the tests'
# HTTP server with them, in a work folder of the build tree.
target_link_libraries(winframe_tests PRIVATE crypt32 ws2_32)
add_test_paths(winframe_tests WINFRAME_TLS_WORK "${CMAKE_BINARY_DIR}/tests/winframe_tls"
  PEERS_DIR "${PROJECT_SOURCE_DIR}/tests/peers")
