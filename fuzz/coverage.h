// Edge coverage of code compiled with -fsanitize-coverage=trace-pc, which
// calls __sanitizer_cov_trace_pc (defined in coverage.cc) at every edge. An
// execution counts how often it passes each pair of consecutive blocks; a
// feature is such a pair together with the power-of-two class of its count,
// as AFL counts them. The map and the counters are those of the whole
// process; only one thread may run instrumented code.
#ifndef ZARN_FUZZ_COVERAGE_H_
#define ZARN_FUZZ_COVERAGE_H_

#include <cstddef>

namespace zarn::fuzz {

// Clears the counts of the current execution.
void ResetCoverage();

// Adds the features of the current execution to those seen before and
// returns how many of them are new.
std::size_t MergeCoverage();

// The number of features seen so far.
std::size_t CoverageFeatures();

// True when instrumented code has run at least once since the start; false
// in a build without instrumentation, where every input seems to add
// nothing.
bool CoverageSeen();

}  // namespace zarn::fuzz

#endif  // ZARN_FUZZ_COVERAGE_H_
