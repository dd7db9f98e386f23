# --- xml_bench: tokenizing worksheet and shared-strings parts.
zarn_bench(xml_bench SOURCES xml_bench.cc DEPS zarn_xlsx)
# --- end of xml_bench

# --- workbook_bench: a ration form built and written; a sheet of 100,000 cells read.
zarn_bench(workbook_bench SOURCES workbook_bench.cc DEPS zarn_xlsx)
