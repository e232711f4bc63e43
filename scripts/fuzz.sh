#!/usr/bin/env bash
# Builds the fuzz targets in build-fuzz (clang with libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs them one after
# the other for the given number of seconds in all: oruapi_fuzz, over the
# whole C interface, two thirds of it on the seeds in fuzz/corpus; ihex_fuzz
# and srec_fuzz, over the image-file readers, a sixth each on the seeds in
# fuzz/corpus-ihex and fuzz/corpus-srec. Fails on any finding, which it
# leaves in build-fuzz/findings/ (replay one with
# ORUAPI_FUZZ_TRACE=1 build-fuzz/fuzz/oruapi_fuzz FILE, or the reader's
# target on FILE for the ihex- and srec- ones). The inputs it adds stay in
# build-fuzz/corpus, corpus-ihex and corpus-srec for the next run. Prints the
# executions run and what the interface's inputs covered.
#
#   bash scripts/fuzz.sh [seconds, default 3600] [parallel jobs, default 1]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-3600}"
jobs="${2:-1}"
readers=$((seconds / 6))
[ "$readers" -ge 1 ] || readers=1
interface=$((seconds - 2 * readers))
[ "$interface" -ge 1 ] || interface=1

cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORUAPI_FUZZ=ON \
  -DORUAPI_BUILD_TESTS=OFF -DORUAPI_BUILD_BENCH=OFF -DORUAPI_BUILD_PANEL=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target oruapi_fuzz ihex_fuzz srec_fuzz

mkdir -p build-fuzz/corpus build-fuzz/corpus-ihex build-fuzz/corpus-srec build-fuzz/findings
parallel=()
if [ "$jobs" -gt 1 ]; then parallel=(-fork="$jobs"); fi
echo "== oruapi_fuzz, the C interface: $interface s"
ORUAPI_FUZZ_STATS=1 ./build-fuzz/fuzz/oruapi_fuzz "${parallel[@]}" \
  -max_total_time="$interface" -timeout=25 -print_final_stats=1 \
  -artifact_prefix=build-fuzz/findings/ build-fuzz/corpus fuzz/corpus
for reader in ihex srec; do
  echo "== ${reader}_fuzz, the $reader reader: $readers s"
  "./build-fuzz/fuzz/${reader}_fuzz" "${parallel[@]}" \
    -max_total_time="$readers" -timeout=25 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/findings/$reader-" "build-fuzz/corpus-$reader" "fuzz/corpus-$reader"
done
