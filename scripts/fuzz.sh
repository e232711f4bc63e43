#!/usr/bin/env bash
# Builds the fuzz target oruapi_fuzz in build-fuzz (clang with libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs it on the seeds
# in fuzz/corpus for the given number of seconds. Fails on any finding, which
# it leaves in build-fuzz/findings/ (replay one with
# ORUAPI_FUZZ_TRACE=1 build-fuzz/fuzz/oruapi_fuzz FILE). The inputs it adds
# stay in build-fuzz/corpus for the next run. Prints the executions run and
# what the inputs covered.
#
#   bash scripts/fuzz.sh [seconds, default 3600] [parallel jobs, default 1]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-3600}"
jobs="${2:-1}"

cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORUAPI_FUZZ=ON \
  -DORUAPI_BUILD_TESTS=OFF -DORUAPI_BUILD_BENCH=OFF -DORUAPI_BUILD_PANEL=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target oruapi_fuzz

mkdir -p build-fuzz/corpus build-fuzz/findings
parallel=()
if [ "$jobs" -gt 1 ]; then parallel=(-fork="$jobs"); fi
ORUAPI_FUZZ_STATS=1 ./build-fuzz/fuzz/oruapi_fuzz "${parallel[@]}" \
  -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
  -artifact_prefix=build-fuzz/findings/ build-fuzz/corpus fuzz/corpus
