#!/usr/bin/env bash
# Installs the library into a scratch prefix and builds a C client against it
# twice, through pkg-config and through the CMake package, then runs it on
# the simulated programmer: a text written to a 24c02 comes back.
set -euo pipefail
build="$1"; source="$2"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
libdir=$(dirname "$(find "$scratch/prefix" -name oruapi.pc)")/..

export PKG_CONFIG_PATH="$libdir/pkgconfig"
cc -Wall -Werror -o "$scratch/client-pc" "$source/examples/oru_example.c" $(pkg-config --define-variable=prefix="$scratch/prefix" --cflags --libs oruapi)

cmake -S "$source/tests/packaging/consumer" -B "$scratch/consumer" -G Ninja \
  -DCMAKE_PREFIX_PATH="$scratch/prefix" -DEXAMPLE_SOURCE="$source/examples/oru_example.c" >/dev/null
cmake --build "$scratch/consumer" >/dev/null

export LD_LIBRARY_PATH="$libdir"
export ORUAPI_COM1=sim:24c02
for client in "$scratch/client-pc" "$scratch/consumer/client"; do
  out=$("$client" "Hello, 24c02!")
  echo "$out"
  grep -qxF 'read  13 of 13 bytes: "Hello, 24c02!"' <<<"$out"
done
