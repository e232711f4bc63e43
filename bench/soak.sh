#!/usr/bin/env bash
# The soak: thousands of power cycles with transfers of both bus families on
# the simulated programmer, faults switched on at random, every call checked
# against its contract and every reported write followed into the part; at
# the end the descriptor and heap counts (bench/soak.cpp). Builds it in
# build. Not part of the test suite: it takes half a minute.
#
#   bash bench/soak.sh [cycles per part, default 400] [seed, default 1]
#   bash bench/soak.sh --valgrind [cycles per part, default 40] [seed]
#       the same under valgrind's memcheck: fails on any memory error or leak
set -euo pipefail
cd "$(dirname "$0")/.."

under_valgrind=0
if [ "${1:-}" = --valgrind ]; then
  under_valgrind=1
  shift
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target soak

if [ "$under_valgrind" = 1 ]; then
  if ! command -v valgrind >/dev/null; then
    echo "soak.sh: valgrind is not installed (apt-get install valgrind)" >&2
    exit 1
  fi
  exec valgrind --error-exitcode=3 --leak-check=full \
    --errors-for-leak-kinds=definite,indirect,possible ./build/bench/soak "${1:-40}" "${2:-1}"
fi
# glibc's per-thread cache would count the chunks it keeps as in use: off, so
# that the heap counts are exact.
GLIBC_TUNABLES=glibc.malloc.tcache_count=0 exec ./build/bench/soak "${1:-400}" "${2:-1}"
