add_benchmark(tel_sipcall_bench DIR benchmarks/tel/sipcall DEPS tel_sip)
