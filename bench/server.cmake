# The cost of saving the large data file.
zarn_bench(save_bench SOURCES save_bench.cc DEPS zarn_bench_data zarn_server)
