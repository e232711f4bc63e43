#!/usr/bin/env bash
# Checks the Debian packages that scripts/build-debs.sh left in DEBDIR: the
# package build ran the test suite in its test step (its log shows it);
# lintian finds no error or warning; unpacked (not installed) into a scratch
# root, orutool round-trips a simulated chip, a C client builds with that
# root's pkg-config file and its CMake package, the Python module imports and
# reads a simulated chip, and the manual pages render.
set -euo pipefail
debs=$(realpath "$1"); source=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "== the package build ran the test suite"
log=$(find "$debs" -maxdepth 1 -name 'oruapi_*.build' | head -1)
[ -n "$log" ] || { echo "no build log oruapi_*.build in $debs"; exit 1; }
grep -E '^DEB_BUILD_OPTIONS=.* dpkg-buildpackage -us -uc -b$' "$log"
grep -qE '^ctest --test-dir obj-' "$log" \
  || { echo "dh_auto_test ran no ctest (a build with nocheck?): $log"; exit 1; }
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" || true)
[[ "$summary" =~ ^100%\ tests\ passed,\ 0\ tests\ failed\ out\ of\ [1-9] ]] \
  || { echo "the package build's tests: '${summary:-no summary}' ($log)"; exit 1; }
echo "$summary"

echo "== lintian"
lintian --fail-on error,warning --info "$debs"/oruapi_*.changes
echo "lintian: no errors or warnings"

echo "== unpacked into a scratch root"
root="$scratch/root"
for deb in "$debs"/*.deb; do
  case "$deb" in *-dbgsym_*) continue ;; esac
  dpkg-deb -x "$deb" "$root"
done
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir="$root/usr/lib/$multiarch"

symbols=$(dpkg-deb -I "$debs"/liboruapi0_*.deb symbols | grep -c '@ORUAPI_1 [0-9]' || true)
[ "$symbols" -eq 24 ] || { echo "the symbols file lists $symbols names, not the 23 exports and the version node"; exit 1; }

head -c 256 /dev/urandom >"$scratch/image.bin"
export ORUAPI_COM1="sim:24c02,image=$scratch/chip.bin"
LD_LIBRARY_PATH="$libdir" "$root/usr/bin/orutool" write -q -p 24c02 "$scratch/image.bin"
LD_LIBRARY_PATH="$libdir" "$root/usr/bin/orutool" read -q -p 24c02 "$scratch/back.bin"
cmp "$scratch/image.bin" "$scratch/back.bin"
echo "orutool round-trips a simulated 24c02"

export PKG_CONFIG_PATH="$libdir/pkgconfig"
cc -Wall -Werror -o "$scratch/client" "$source/examples/oru_example.c" $(pkg-config --cflags --libs oruapi)
cmake -S "$source/tests/packaging/consumer" -B "$scratch/consumer" -G Ninja \
  -DCMAKE_PREFIX_PATH="$root/usr" -DEXAMPLE_SOURCE="$source/examples/oru_example.c" >/dev/null
cmake --build "$scratch/consumer" >/dev/null
export ORUAPI_COM1=sim:24c02
for client in "$scratch/client" "$scratch/consumer/client"; do
  LD_LIBRARY_PATH="$libdir" "$client" "Hello, 24c02!" | grep -qxF 'read  13 of 13 bytes: "Hello, 24c02!"'
done
echo "a C client builds with the root's pkg-config file and CMake package, and runs"

head -c 256 /dev/zero | tr '\0' 'p' >"$scratch/24c02.bin"
out=$(cd "$scratch" && PYTHONPATH="$root/usr/lib/python3/dist-packages" PYTHONDONTWRITEBYTECODE=1 \
  ORUAPI_LIBRARY="$libdir/liboruapi.so.0" ORUAPI_COM1="sim:24c02,image=$scratch/24c02.bin" python3 -c '
import oruapi
with oruapi.I2cBus() as bus:
    print(bus.read(0, 4))')
[ "$out" = "b'pppp'" ] || { echo "python3 read $out"; exit 1; }
echo "python3 imports oruapi and reads a simulated 24c02"

for page in man1/orutool.1.gz man1/bustest.1.gz man3/oruapi.3.gz; do
  MANWIDTH=80 man -l "$root/usr/share/man/$page" 2>&1 | grep -q '^NAME' || { echo "$page does not render"; exit 1; }
done
echo "the manual pages render"

echo "== sizes"
for deb in "$debs"/*.deb; do
  printf '%-45s %8s bytes, installed %6s KiB\n' "$(basename "$deb")" "$(stat -c %s "$deb")" \
    "$(dpkg-deb -f "$deb" Installed-Size)"
done
