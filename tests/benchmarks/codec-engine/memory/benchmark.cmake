add_benchmark(codec_engine_memory_bench DIR benchmarks/codec-engine/memory DEPS codec_engine)
