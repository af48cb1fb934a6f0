add_benchmark(pbase_lock_bench DIR benchmarks/pbase/locks DEPS pbase_core)
