#!/usr/bin/env bash
# Without a display, or with DISPLAY naming one where no X server answers,
# the panel says so and exits 1 instead of aborting in Qt's platform
# start-up.
set -uo pipefail
program="$1"

out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" 2>&1)
status=$?
echo "$out"
[ "$status" -ne 0 ] && [ "$status" -lt 128 ] || { echo "exit status $status: expected a plain failure"; exit 1; }
grep -q 'no display' <<<"$out" || { echo "the message does not say that there is no display"; exit 1; }

# A display number no server listens on.
out=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:187 XAUTHORITY=/nonexistent "$program" 2>&1)
status=$?
echo "$out"
[ "$status" -eq 1 ] || { echo "exit status $status with an unreachable display: expected 1"; exit 1; }
grep -q 'no X server answers' <<<"$out" || { echo "the message does not say that no X server answers"; exit 1; }
grep -q ':187' <<<"$out" || { echo "the message does not name the display"; exit 1; }
