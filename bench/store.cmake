# Listing and filtering a Feed Store folder of 5,000 workbooks by name.
zarn_bench(store_bench SOURCES store_bench.cc DEPS zarn_store)
