# The large data file shared by the benchmarks.
add_library(zarn_bench_data STATIC large_data.cc)
target_link_libraries(zarn_bench_data PUBLIC zarn_model PRIVATE zarn_warnings)
target_include_directories(zarn_bench_data PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

# Encoding and decoding a large data file.
zarn_bench(model_bench SOURCES model_bench.cc DEPS zarn_bench_data zarn_model)
