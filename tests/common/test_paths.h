#pragma once

// Places in the source and build trees that the test programs read or write
// at run time: host paths, defined per program by add_test_paths in its
// suite.cmake. A program defines only the ones it uses.

// Build products and work folders.
extern const char APP_LOGO_FILE[];
extern const char APP_PLAIN_SKIN[];
extern const char APP_PROGRAM_DIR[];
extern const char APP_SCREENSHOTS[];
extern const char APP_WORK_DIR[];
extern const char CRASH_EXAMPLE_EXE[];
extern const char CRASH_REPORT_STUB_EXE[];
extern const char ENGINE_PEERS_DIR[];
extern const char GUI_ENTRY_CRASH_EXE[];
extern const char GUI_LOGO_FILE[];
extern const char GUI_SCREENSHOTS[];
extern const char GUI_TEST_SKIN[];
extern const char SETUP_WORK[];
extern const char SKIN_GALLERY[];
extern const char SKIN_INTERCEPTION_CHILD[];
extern const char SKIN_PACKER[];
extern const char SKIN_SCREENSHOTS[];
extern const char SKIN_TEST_WORK[];
extern const char SKIN_WINDOWS_SMF[];
extern const char TEL_SIP_PEERS_DIR[];
extern const char TEL_SIP_PRINTED_DIR[];
extern const char WINFRAME_TLS_WORK[];

// What the native peers made before a suite runs.
extern const char ECHO_PEER_REFERENCE[];
extern const char G723_PEER_REFERENCE[];
extern const char G729_PEER_REFERENCE[];
extern const char TEL_CODEC_REFERENCE[];

// Test data of the source tree.
extern const char ENGINE_SCENARIOS[];
extern const char PEERS_DIR[];
extern const char SKIN_FIXTURES[];
extern const char TEL_HEADLESS_FEEDER[];
extern const char TEL_SIP_ENDPOINT_SCENARIOS[];
extern const char TEL_SIP_TEST_DATA[];
extern const char TEL_TRANSPORT_TEST_DATA[];
