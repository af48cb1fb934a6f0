add_benchmark(codec_engine_echo_bench DIR benchmarks/codec-engine/echo DEPS codec_engine pbaseex)
