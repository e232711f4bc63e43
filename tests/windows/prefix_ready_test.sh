#!/usr/bin/env bash
# The Wine prefix that scripts/wine-prefix.sh made ($WINEPREFIX) is ready for
# the first test: Wine finished making it (the registry it builds up in its
# server is written out, which happens when that server quits, not when
# `wineboot -i` returns), no COM port of it maps a device of this machine,
# it is marked as the tests' own, and a program runs in it.
set -euo pipefail
: "${WINEPREFIX:?run on the prefix scripts/wine-prefix.sh made}"
here=$(dirname "$0")
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

for hive in system.reg user.reg userdef.reg; do
  [ -s "$WINEPREFIX/$hive" ] || fail "$hive is not written out: the prefix was still being made"
done
[ -e "$WINEPREFIX/.oruapi-test-prefix" ] || fail "the prefix is not marked as the tests' own"
for link in "$WINEPREFIX"/dosdevices/com*; do
  [ -L "$link" ] && fail "$(basename "$link") is mapped to $(readlink "$link")"
done
out=$(bash "$here/../../cmake/windows/wine-run.sh" cmd /c echo ready </dev/null | tr -d '\r') || true
[ "$out" = ready ] || fail "a program does not run in the prefix: '$out'"

[ "$failures" -eq 0 ] || exit 1
echo "the Wine prefix is made, written out, has no COM mapping and runs a program"
