#!/usr/bin/env bash
# Builds the Debian packages (liboruapi0, liboruapi-dev, liboruchip0,
# liboruchip-dev, orutool, oruapi-bustest, python3-oruapi) from a copy of the
# tree, so the tree stays as it is:
#
#   bash scripts/build-debs.sh [OUTDIR]     the .deb files land in OUTDIR (build-deb)
#
# The package build is the plain `dpkg-buildpackage -us -uc -b`, so it builds
# and runs the test suite in its test step. DEB_BUILD_OPTIONS passes through
# (nocheck leaves the tests out); unset, it is parallel=<number of cores>.
# The build's whole output is kept in OUTDIR/oruapi_VERSION_ARCH.build.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build-deb}")

version=$(dpkg-parsechangelog -S Version)
work="$out/oruapi-$version"
log="$out/oruapi_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).build"
rm -rf "$work" "$out"/*.deb "$out"/*.changes "$out"/*.buildinfo "$out"/*.build
mkdir -p "$work"
# What git tracks, and new files not yet ignored; never build folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard | tar -c --null -T - | tar -x -C "$work"
else
  tar -c --exclude='./build' --exclude='./build-*' --exclude='./.git' . | tar -x -C "$work"
fi

export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS-parallel=$(nproc)}"
if command -v ccache >/dev/null; then
  # debhelper gives the build a HOME of its own: name the cache outright.
  CCACHE_DIR=$(ccache -k cache_dir)
  export CCACHE_DIR CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
echo "output in $log"
(
  cd "$work"
  echo "DEB_BUILD_OPTIONS=$DEB_BUILD_OPTIONS dpkg-buildpackage -us -uc -b"
  dpkg-buildpackage -us -uc -b
) 2>&1 | tee "$log"
rm -rf "$work"
ls -l "$out"/*.deb
