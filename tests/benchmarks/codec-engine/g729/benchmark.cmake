add_benchmark(codec_engine_g729_bench DIR benchmarks/codec-engine/g729 DEPS codec_engine)
