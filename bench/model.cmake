# Encoding and decoding a large data file.
zarn_bench(model_bench SOURCES model_bench.cc DEPS zarn_model)
