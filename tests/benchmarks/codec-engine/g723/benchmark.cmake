add_benchmark(codec_engine_g723_bench DIR benchmarks/codec-engine/g723 DEPS codec_engine)
