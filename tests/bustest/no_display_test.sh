#!/usr/bin/env bash
# Without a display the panel says so and exits non-zero instead of
# aborting in Qt's platform start-up.
set -uo pipefail
program="$1"

out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" 2>&1)
status=$?
echo "$out"
[ "$status" -ne 0 ] && [ "$status" -lt 128 ] || { echo "exit status $status: expected a plain failure"; exit 1; }
grep -q 'no display' <<<"$out" || { echo "the message does not say that there is no display"; exit 1; }
