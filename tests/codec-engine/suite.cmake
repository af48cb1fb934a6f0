add_test_suite(codec_engine_tests DIR codec-engine DEPS codec_engine pbaseex pbase_audio)
# Thousands of exact comparisons in every processor's copy, and the peers'
# programs run per corpus signal: it takes two minutes beside the other
# suites, and on a loaded or two-core machine several times that.
set_tests_properties(codec_engine_tests PROPERTIES TIMEOUT 1800)

# ffmpeg's G.723.1 encodes and decodes of the corpus and of packed streams,
# made natively before the suite runs.
set(G723_PEER_REFERENCE ${CMAKE_BINARY_DIR}/g723-reference)
add_test(NAME g723_peer_reference
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/g723/native/g723_peer.sh ${G723_PEER_REFERENCE})
set_tests_properties(g723_peer_reference PROPERTIES FIXTURES_SETUP g723_reference)
set_property(TEST codec_engine_tests APPEND PROPERTY FIXTURES_REQUIRED g723_reference)
add_test_paths(codec_engine_tests G723_PEER_REFERENCE "${G723_PEER_REFERENCE}")

# bcg729's encodes and decodes of the G.729 corpus and the native tool the
# tests run on our streams, made before the suite runs.
set(G729_PEER_REFERENCE ${CMAKE_BINARY_DIR}/g729-reference)
add_test(NAME g729_peer_reference
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/g729/native/g729_peer.sh ${G729_PEER_REFERENCE})
set_tests_properties(g729_peer_reference PROPERTIES FIXTURES_SETUP g729_reference)
set_property(TEST codec_engine_tests APPEND PROPERTY FIXTURES_REQUIRED g729_reference)
add_test_paths(codec_engine_tests G729_PEER_REFERENCE "${G729_PEER_REFERENCE}")

# ffmpeg's decoder on the frames our encoder wrote during the suite.
add_test(NAME g723_encoder_peer
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/g723/native/g723_encoder_peer.sh ${G723_PEER_REFERENCE})
set_tests_properties(g723_encoder_peer PROPERTIES DEPENDS codec_engine_tests FIXTURES_REQUIRED g723_reference)

# speexdsp's outputs on the echo fixtures (signals, echo paths, double talk),
# made natively before the suite compares the canceller with them.
set(ECHO_PEER_REFERENCE ${CMAKE_BINARY_DIR}/echo-reference)
add_test(NAME echo_peer_reference
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/echo/native/echo_peer.sh ${ECHO_PEER_REFERENCE})
set_tests_properties(echo_peer_reference PROPERTIES FIXTURES_SETUP echo_reference)
set_property(TEST codec_engine_tests APPEND PROPERTY FIXTURES_REQUIRED echo_reference)
add_test_paths(codec_engine_tests ECHO_PEER_REFERENCE "${ECHO_PEER_REFERENCE}")

# Tests that set the SSE control register or compute SSE2 reference results:
# the 32-bit tree builds for the x87 unit by default.
if(PBASE_TARGET_ARCH STREQUAL "i686")
  set_source_files_properties(
    ${CMAKE_CURRENT_LIST_DIR}/echo/residual_vectors_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/magnitude/magnitude_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/square_root/root_cores_test.cpp
    PROPERTIES COMPILE_OPTIONS -msse2)
  # Tests that work out what the SIMD copies give by doing the same float
  # arithmetic: on the x87 unit g++ keeps intermediate results in wider
  # registers, so they compute on SSE, where every operation rounds to its
  # type as in the copies.
  set_source_files_properties(
    ${CMAKE_CURRENT_LIST_DIR}/fft/quarter_pair_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filter/convolution_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filter/correlation_order_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filter/iir_i16_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filter/iir_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g729/lsp_to_lpc_test.cpp
    PROPERTIES COMPILE_OPTIONS "-msse2;-mfpmath=sse")
endif()

# The engine's routines against their list: each defined under its name and
# called by the test program (codec-engine/names).
get_target_property(CODEC_ENGINE_BINARY_DIR codec_engine BINARY_DIR)
add_test(NAME codec_engine_routine_names
         COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/names/check_routine_names.py ${CMAKE_OBJDUMP} ${CMAKE_NM}
                 ${CMAKE_CURRENT_LIST_DIR}/names/routine_names.txt ${CODEC_ENGINE_BINARY_DIR}
                 ${CMAKE_CURRENT_BINARY_DIR})
