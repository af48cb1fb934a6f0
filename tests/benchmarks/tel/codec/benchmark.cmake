add_benchmark(tel_codec_bench DIR benchmarks/tel/codec DEPS tel)
