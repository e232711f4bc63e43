#!/usr/bin/env bash
# Makes a new Wine prefix for the Windows tests at $WINEPREFIX (an empty or
# missing folder), settled and with its wineserver running:
#
#   WINEPREFIX=/tmp/x/prefix bash scripts/wine-prefix.sh
#
# A new prefix goes on settling for seconds after `wineboot -i` returns
# (device drivers and services restarting, the desktop process starting and
# leaving, the registry written out), and the first tests used to start in
# the middle of that. So the prefix is made first and `wineserver -w` waits
# until all of it has finished and the server has quit. Then the server for
# the tests is started with its standard streams on /dev/null (it would
# otherwise hold the first client's pipes), and persistent, so that the COM
# port mappings the prefix makes to this machine's /dev/ttyS* can be removed
# before any test and stay removed. A plain boot of the settled prefix and a
# throw-away program through the tests' own runner (cmake/windows/wine-run.sh)
# come before the first test; `wineserver -k` ends it all.
set -euo pipefail
cd "$(dirname "$0")/.."
: "${WINEPREFIX:?name the new prefix in WINEPREFIX}"
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES-mscoree,mshtml=}

mkdir -p "$WINEPREFIX"
# Wine starts without address randomisation (see cmake/windows/wine-run.sh).
norandom=(setarch "$(uname -m)" -R)
status=0
"${norandom[@]}" wineboot -i </dev/null >/dev/null 2>&1 || status=$?
[ "$status" -eq 0 ] || { echo "wine-prefix.sh: wineboot -i failed with status $status" >&2; exit 1; }
wineserver -w

wineserver -p </dev/null >/dev/null 2>&1
"${norandom[@]}" wineboot </dev/null >/dev/null 2>&1 || status=$?
[ "$status" -eq 0 ] || { echo "wine-prefix.sh: wineboot failed with status $status" >&2; exit 1; }
for link in "$WINEPREFIX"/dosdevices/com*; do
  [ -L "$link" ] && rm -f "$link"
done
touch "$WINEPREFIX/.oruapi-test-prefix"

ready=$(bash cmake/windows/wine-run.sh cmd /c echo ready </dev/null | tr -d '\r') || true
[ "$ready" = ready ] || { echo "wine-prefix.sh: Wine runs no program in the new prefix ('$ready')" >&2; exit 1; }
