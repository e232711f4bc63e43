#!/usr/bin/env bash
# Installs the libraries into a scratch prefix and builds a C client of each
# (liboruapi, liboruchip) against it twice, through the installed pkg-config
# file (as it stands, no variables redefined) and through the CMake package,
# then runs it on the simulated programmer: a text written to a 24c02 comes
# back. The installed orutool
# runs from the prefix without any help to find the library, and the manual
# pages are there. A build without install run paths (as the Debian packages
# are built: their library lies on the loader's path) says no-run-path as
# RUN_PATH, and its tool is shown the library instead.
#   install_test.sh BUILD SOURCE [run-path|no-run-path]
set -euo pipefail
build="$1"; source="$2"; run_path="${3:-run-path}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
# Moved after the install: nothing may point back at the prefix it was
# installed under.
mv "$scratch/prefix" "$scratch/moved"
prefix="$scratch/moved"
libdir=$(dirname "$(find "$prefix" -name oruapi.pc)")/..

export PKG_CONFIG_PATH="$libdir/pkgconfig"
grep -qF "$(realpath "$prefix")/include" <<<"$(realpath -m "$(pkg-config --variable=includedir oruapi)")" \
  || { echo "pkg-config's includedir is not under the prefix: $(pkg-config --variable=includedir oruapi)"; exit 1; }
cc -Wall -Werror -o "$scratch/client-pc" "$source/examples/oru_example.c" $(pkg-config --cflags --libs oruapi)
grep -qF "$(realpath "$prefix")/include" <<<"$(realpath -m "$(pkg-config --variable=includedir oruchip)")" \
  || { echo "oruchip.pc's includedir is not under the prefix: $(pkg-config --variable=includedir oruchip)"; exit 1; }
# liboruchip loads liboruapi, which the linker looks for where the loader would.
LD_LIBRARY_PATH="$libdir" cc -Wall -Werror -o "$scratch/chip-client-pc" \
  "$source/tests/packaging/consumer/chip_client.c" $(pkg-config --cflags --libs oruchip)

cmake -S "$source/tests/packaging/consumer" -B "$scratch/consumer" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" -DEXAMPLE_SOURCE="$source/examples/oru_example.c" >/dev/null
cmake --build "$scratch/consumer" >/dev/null

export ORUAPI_COM1=sim:24c02
for client in "$scratch/client-pc" "$scratch/consumer/client"; do
  out=$(LD_LIBRARY_PATH="$libdir" "$client" "Hello, 24c02!")
  echo "$out"
  grep -qxF 'read  13 of 13 bytes: "Hello, 24c02!"' <<<"$out"
done
for client in "$scratch/chip-client-pc" "$scratch/consumer/chip_client"; do
  out=$(LD_LIBRARY_PATH="$libdir" "$client" 24c02 "Hello, 24c02!")
  echo "$out"
  grep -qxF '24c02 of 256 bytes, progress called at start and end: read "Hello, 24c02!"' <<<"$out"
done

# The installed tool, with no LD_LIBRARY_PATH: its run path finds the library.
unset LD_LIBRARY_PATH
[ "$run_path" = run-path ] || export LD_LIBRARY_PATH="$libdir"
head -c 256 /dev/urandom >"$scratch/image.bin"
export ORUAPI_COM1="sim:24c02,image=$scratch/chip.bin"
"$prefix/bin/orutool" write -q -p 24c02 "$scratch/image.bin"
"$prefix/bin/orutool" read -q -p 24c02 "$scratch/back.bin"
cmp "$scratch/image.bin" "$scratch/back.bin"
echo "installed orutool round-trips a simulated 24c02"

for page in man1/orutool.1 man3/oruapi.3 man3/oruchip.3; do
  [ -s "$prefix/share/man/$page" ] || { echo "manual page $page not installed"; exit 1; }
done
