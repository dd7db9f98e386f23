# Formulation engine speed: least-cost formulation of the starter models, the
# solutions finder in its worst case, and a parametric run.
zarn_bench(formula_bench SOURCES formula_bench.cc DEPS zarn_formula)
