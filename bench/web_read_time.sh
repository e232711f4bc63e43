#!/usr/bin/env bash
# The cost of the web page's module against the native library: whole-chip
# reads of a simulated 24c02 through oruchip_read, the same port operations
# in both, timed in one run of each; prints both and their ratio.
#
#   bench/web_read_time.sh [READS]   (NATIVE_BUILD: a native build directory
#                                     with chip_read_time, default build/)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
reads="${1:-200}"
native="${NATIVE_BUILD:-$root/build}/bench/chip_read_time"
module="${ORUWEB_BUILD_DIR:-$root/build-web}/site/oruweb.js"
[ -x "$native" ] || { echo "no $native: build the target chip_read_time" >&2; exit 2; }
[ -f "$module" ] || { echo "no $module: run scripts/web.sh build" >&2; exit 2; }

native_line="$("$native" "$reads")"
wasm_line="$(node --no-experimental-fetch "$root/bench/web_read_time.mjs" "$module" "$reads")"
echo "$native_line"
echo "$wasm_line"
awk -v n="$native_line" -v w="$wasm_line" 'BEGIN {
  split(n, a, " "); split(w, b, " ");
  printf "wasm/native: %.2f times the time per port operation\n", b[2] / a[2] }'
