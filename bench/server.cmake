# The cost of saving the large data file.
zarn_bench(save_bench SOURCES save_bench.cc DEPS zarn_bench_data zarn_server)

# Formulate through the HTTP server with 1 and 8 keep-alive clients.
zarn_bench(http_bench SOURCES http_bench.cc DEPS zarn_server)

# Formulate All of a ten-model multiblend and fifty parametric steps, through
# the endpoints' handlers.
zarn_bench(multi_bench SOURCES multi_bench.cc DEPS zarn_server)
