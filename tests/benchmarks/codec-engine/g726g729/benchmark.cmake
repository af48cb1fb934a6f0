add_benchmark(codec_engine_g726_g729_bench DIR benchmarks/codec-engine/g726g729 DEPS codec_engine tel)
