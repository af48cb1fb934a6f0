add_test_suite(tel_codec_tests DIR tel/codec DEPS tel codec_engine)

# The corpus and spandsp's G.726 reference for it, made natively (with the
# host compiler, not under Wine) before the suite runs.
set(TEL_CODEC_REFERENCE ${CMAKE_BINARY_DIR}/codec-reference)
add_test(NAME tel_codec_reference
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/native/native.sh reference ${TEL_CODEC_REFERENCE})
set_tests_properties(tel_codec_reference PROPERTIES FIXTURES_SETUP codec_reference)
set_property(TEST tel_codec_tests APPEND PROPERTY FIXTURES_REQUIRED codec_reference)
add_test_paths(tel_codec_tests TEL_CODEC_REFERENCE "${TEL_CODEC_REFERENCE}")

# ffmpeg's G.723.1 frames and samples (tests/codec-engine/g723/native).
set_property(TEST tel_codec_tests APPEND PROPERTY FIXTURES_REQUIRED g723_reference)
add_test_paths(tel_codec_tests G723_PEER_REFERENCE "${CMAKE_BINARY_DIR}/g723-reference")

# bcg729's G.729 frames and samples (tests/codec-engine/g729/native).
set_property(TEST tel_codec_tests APPEND PROPERTY FIXTURES_REQUIRED g729_reference)
add_test_paths(tel_codec_tests G729_PEER_REFERENCE "${CMAKE_BINARY_DIR}/g729-reference")
