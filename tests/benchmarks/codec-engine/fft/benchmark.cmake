add_benchmark(codec_engine_fft_bench DIR benchmarks/codec-engine/fft DEPS codec_engine)
