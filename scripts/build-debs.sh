#!/usr/bin/env bash
# Builds the Debian packages (liboruapi0, liboruapi-dev, orutool,
# oruapi-bustest, python3-oruapi) from a copy of the tree, so the tree stays
# as it is:
#
#   bash scripts/build-debs.sh [OUTDIR]     the .deb files land in OUTDIR (build-deb)
#
# No tests run inside the package build; DEB_BUILD_OPTIONS may be set to
# change that or the parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build-deb}")

version=$(dpkg-parsechangelog -S Version)
work="$out/oruapi-$version"
rm -rf "$work" "$out"/*.deb "$out"/*.changes "$out"/*.buildinfo
mkdir -p "$work"
# What git tracks, and new files not yet ignored; never build folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard | tar -c --null -T - | tar -x -C "$work"
else
  tar -c --exclude='./build' --exclude='./build-*' --exclude='./.git' . | tar -x -C "$work"
fi

export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-nocheck parallel=2}"
if command -v ccache >/dev/null; then
  # debhelper gives the build a HOME of its own: name the cache outright.
  CCACHE_DIR=$(ccache -k cache_dir)
  export CCACHE_DIR CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
(cd "$work" && dpkg-buildpackage -us -uc -b)
rm -rf "$work"
ls -l "$out"/*.deb
