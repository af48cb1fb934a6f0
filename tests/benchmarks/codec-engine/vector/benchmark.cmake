add_benchmark(codec_engine_vector_bench DIR benchmarks/codec-engine/vector DEPS codec_engine)
