add_benchmark(tel_sip_bench DIR benchmarks/tel/sip DEPS tel_sip)
