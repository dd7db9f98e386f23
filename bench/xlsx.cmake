# --- xml_bench: tokenizing worksheet and shared-strings parts.
zarn_bench(xml_bench SOURCES xml_bench.cc DEPS zarn_xlsx)
# --- end of xml_bench
