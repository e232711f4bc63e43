#!/usr/bin/env bash
# Builds oruapi for Windows with MinGW-w64 (x86-64 in build-win64, with its
# tests; x86 in build-win32) and packs one zip per architecture:
# oruapi.dll, its import libraries (liboruapi.dll.a for MinGW, oruapi.lib for
# MSVC), oruapi.h, the whole-chip library oruchip.dll with the same three
# beside it (liboruchip.dll.a, oruchip.lib, oruchip.h), orutool.exe, the test
# panel bustest.exe and a short README.
# Usage: scripts/windows.sh [--no-tests]   (zips land in build-win64, build-win32)
set -euo pipefail
cd "$(dirname "$0")/.."
tests=ON
[ "${1:-}" = --no-tests ] && tests=OFF

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
version=$(sed -nE 's/^project\(oruapi VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)

for arch in win64 win32; do
  case $arch in
    win64) toolchain=toolchain-x86_64.cmake triplet=x86_64-w64-mingw32 ;;
    win32) toolchain=toolchain-i686.cmake triplet=i686-w64-mingw32 ;;
  esac
  echo "== Windows $arch: build"
  cmake -S . -B "build-$arch" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="cmake/windows/$toolchain" -DORUAPI_BUILD_TESTS=$tests "${launcher[@]}" >/dev/null
  cmake --build "build-$arch" -j "$(nproc)"

  name=oruapi-$version-$arch
  stage=build-$arch/$name
  rm -rf "$stage" "build-$arch/$name.zip"
  mkdir -p "$stage"
  cp "build-$arch/oruapi/oruapi.dll" "build-$arch/oruapi/liboruapi.dll.a" "build-$arch/oruapi/oruapi.lib" \
    oruapi/include/oruapi.h "build-$arch/oruchip/oruchip.dll" "build-$arch/oruchip/liboruchip.dll.a" \
    "build-$arch/oruchip/oruchip.lib" oruchip/include/oruchip.h "build-$arch/tools/orutool/orutool.exe" \
    "build-$arch/bustest/win32/bustest.exe" "$stage/"
  "$triplet-strip" --strip-unneeded "$stage/oruapi.dll" "$stage/oruchip.dll" "$stage/orutool.exe" \
    "$stage/bustest.exe"
  sed "s/@ARCH@/$arch/; s/@VERSION@/$version/" cmake/windows/README-zip.txt >"$stage/README.txt"
  cp LICENSE "$stage/"
  (cd "build-$arch" && zip -q -r "$name.zip" "$name")
  echo "   build-$arch/$name.zip"
done
