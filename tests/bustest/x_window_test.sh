#!/usr/bin/env bash
# The real program in a real X window: an Xvfb server and a window manager
# (openbox) of its own, clicks and keys from xdotool as a person would give
# them, then what the simulated 24c02 on COM1 holds, read from its image
# file, and a screenshot of the window with its frame.
#
#   x_window_test.sh PROGRAM SCREENSHOT.png
set -euo pipefail
program="$1"; shot="$2"

for tool in Xvfb openbox xdotool xprop xwininfo import identify; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/install-deps.sh installs it)"; exit 77; }
done

work=$(mktemp -d)
xvfb=""; wm=""; panel=""
finish() {
  [ -z "$panel" ] || kill "$panel" 2>/dev/null || true
  [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local limit=$(($1 * 10)); shift
  for ((i = 0; i < limit; i++)); do "$@" && return 0; sleep 0.1; done
  return 1
}

# A display of our own: Xvfb picks a free number and reports it on fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
wait_for 30 grep -q . "$work/display" || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

# A window manager that frames windows, with its settings and caches here.
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
openbox >"$work/openbox.log" 2>&1 &
wm=$!
wm_ready() { [[ "$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null)" == *"window id"* ]]; }
wait_for 30 wm_ready || { echo "openbox did not start"; cat "$work/openbox.log"; exit 1; }

# COM1 is a 24c02 that holds zeros; every other port points nowhere.
image="$work/24c02.bin"
head -c 256 /dev/zero >"$image"
for n in $(seq 2 64); do export "ORUAPI_COM$n=/nonexistent/oruapi-test-COM$n"; done
ORUAPI_COM1="sim:24c02,image=$image" "$program" >"$work/panel.log" 2>&1 &
panel=$!

# A fresh search each time: one search kept waiting would not notice the
# program ending, and a window that comes and goes while it walks the tree
# ends it with an X error.
window=""
find_window() {
  kill -0 "$panel" 2>/dev/null || return 0
  window=$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null | head -n 1) || true
  [ -n "$window" ]
}
wait_for 60 find_window || true
if [ -z "$window" ]; then
  echo "no window called Form1 appeared"
  if kill -0 "$panel" 2>/dev/null; then
    echo "the program is still running; the windows on the display:"
    xwininfo -root -tree 2>&1 | head -n 40
  else
    status=0; wait "$panel" || status=$?; panel=""
    echo "the program ended with status $status"
  fi
  echo "its output:"; cat "$work/panel.log"
  echo "the window manager's output:"; cat "$work/openbox.log"
  exit 1
fi

# The outer rectangle, frame included: the client area less the frame's
# extents that the window manager reports.
outer() {
  local extents client
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ' ')
  client=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}')
  [ -n "$extents" ] || return 0
  IFS=, read -r left right top bottom <<<"$extents"
  read -r x y w h <<<"$client"
  echo "$((x - left)),$((y - top)) $((w + left + right))x$((h + top + bottom))"
}
is_placed() { [ "$(outer)" = "225,139 408x221" ]; }
wait_for 15 is_placed || { echo "window at $(outer), expected 225,139 408x221"; exit 1; }

# Points inside the window: the middle of a control.
click() { xdotool mousemove --sync --window "$window" "$1" "$2" click 1; }
power_on=(61 116) power_off=(141 116) read=(61 148) write=(141 148) edit2=(168 58)
text="xvfb ok"
holds_text() { cmp -s -n 8 "$image" <(printf '%s\0' "$text"); }

click "${power_on[@]}"
xdotool windowfocus --sync "$window"
click "${edit2[@]}"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "$text"

# A click that arrives while the power-on still waits for the programmer is
# refused by the library, so Write (and Read, whose bus activity also ends
# the last write cycle) are clicked again until the part holds the text.
for attempt in 1 2 3 4 5; do
  click "${write[@]}"
  click "${read[@]}"
  wait_for 15 holds_text && break
done
holds_text || { echo "the part does not hold \"$text\":"; od -A d -t x1 -N 16 "$image"; cat "$work/panel.log"; exit 1; }
click "${power_off[@]}"

xdotool mousemove 0 0
sleep 2  # the power-off's waits, then the last repaint
kill -0 "$panel" || { echo "the program has ended"; cat "$work/panel.log"; exit 1; }
import -window root -crop 408x221+225+139 +repage "png:$shot"
[ "$(identify -format '%wx%h' "$shot")" = "408x221" ] || { echo "screenshot is $(identify "$shot")"; exit 1; }

# Closing the window (the window manager's Alt+F4) ends the program with 0.
xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
status=0
timeout 30 tail --pid="$panel" -f /dev/null || { echo "the program did not end after its window closed"; exit 1; }
wait "$panel" || status=$?
panel=""
[ "$status" -eq 0 ] || { echo "the program returned $status"; cat "$work/panel.log"; exit 1; }
echo "the part holds \"$text\"; screenshot in $shot"
