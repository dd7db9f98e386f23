#!/usr/bin/env bash
# Fuzzes the reader of the data file with the mutation fuzzer under the
# address and undefined-behaviour sanitizers, from the seeds in
# fuzz/corpus/model/, and prints its counts at the end.
# Usage: scripts/fuzz.sh [runs] [fuzzer option...]
#   runs    executions, seeds included (default 10000000)
#   option  more options of model_unmarshal_mutate (see fuzz/mutate_main.cc),
#           e.g. -seed=7 or -max_total_time=3600
# BUILD names the build folder (default build/fuzz), JOBS the parallel
# compile jobs (default: all cores). A crash leaves its input in
# $BUILD/fuzz-out/crash-<hash>; inputs that added coverage go to
# $BUILD/fuzz-out/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-10000000}
[ $# -gt 0 ] && shift
build=${BUILD:-build/fuzz}
out="$build/fuzz-out"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZARN_SANITIZE="address;undefined" -DZARN_TESTS=ON >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target model_unmarshal_mutate
mkdir -p "$out/corpus"
echo "model_unmarshal_mutate -runs=$runs -max_len=4096 $* (output in $out)"
ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$build/src/model/model_unmarshal_mutate" -runs="$runs" -max_len=4096 \
  -dict="$build/src/model/model.dict" -artifact_prefix="$out/" -corpus_out="$out/corpus" \
  "$@" fuzz/corpus/model
