# Listing and filtering a Feed Store folder of 5,000 workbooks by name.
zarn_bench(store_bench SOURCES store_bench.cc DEPS zarn_store)

# The import of a full-size workbook of the previous edition: time and peak memory.
zarn_bench(previous_bench SOURCES previous_bench.cc DEPS zarn_store)
