add_benchmark(tel_media_bench DIR benchmarks/tel/media DEPS tel)
# The device-paced playing of the RTP tests.
target_include_directories(tel_media_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
