add_benchmark(codec_engine_filter_bench DIR benchmarks/codec-engine/filter DEPS codec_engine)
