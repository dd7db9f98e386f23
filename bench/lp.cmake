# Solver speed: our Solve against GLPK's simplex and COIN-OR CLP on generated
# feed problems and the Netlib set. GLPK and CLP are linked here only.
find_path(ZARN_CLP_INCLUDE ClpSimplex.hpp PATH_SUFFIXES coin REQUIRED)
zarn_bench(lp_bench SOURCES lp_bench.cc DEPS zarn_lp zarn_lp_testing)
target_include_directories(lp_bench PRIVATE ${ZARN_CLP_INCLUDE})
target_link_libraries(lp_bench PRIVATE Clp CoinUtils glpk)
