add_benchmark(codec_engine_g726_bench DIR benchmarks/codec-engine/g726 DEPS codec_engine tel)
