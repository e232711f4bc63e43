#!/usr/bin/env bash
# Installs what is missing, builds oruapi and starts the test panel bustest
# on port 1: a simulated part whose contents are kept in the user's data
# folder, unless ORUAPI_COM1 names another port.
#
#   bash scripts/run.sh [24c02|93c46]   the panel, on a simulated 24c02 (I2C)
#                                       or 93c46 (Microwire)
#   bash scripts/run.sh example         the example client: it writes a text
#       byte by byte to an I2C EEPROM on port 1, a simulated 24c02 unless
#       ORUAPI_COM1 names another port, and reads it back.
set -euo pipefail
cd "$(dirname "$0")/.."

what="${1:-24c02}"
case "$what" in
  24c02) bytes=256 ;;
  93c46) bytes=128 ;;
  example) ;;
  *) echo "usage: bash scripts/run.sh [24c02|93c46|example]" >&2; exit 2 ;;
esac
if [ "$what" != example ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display for the panel's window (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
  echo "Run it in a desktop session, or set QT_QPA_PLATFORM=offscreen to run it without one." >&2
  exit 1
fi

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

if [ "$what" = example ]; then
  cmake --build build -j "$(nproc)" --target oru_example
  export ORUAPI_COM1="${ORUAPI_COM1:-sim:24c02}"
  echo "port 1 is $ORUAPI_COM1"
  exec ./build/examples/oru_example "Hello from oruapi"
fi

cmake --build build -j "$(nproc)" --target bustest
if [ -z "${ORUAPI_COM1:-}" ]; then
  # The part's contents, kept between runs; a new part holds zeros, so a
  # text written and read back shows without the erased bytes behind it.
  data="${XDG_DATA_HOME:-$HOME/.local/share}/oruapi"
  mkdir -p "$data"
  [ -e "$data/$what.bin" ] || head -c "$bytes" /dev/zero >"$data/$what.bin"
  export ORUAPI_COM1="sim:$what,image=$data/$what.bin"
fi
echo "port 1 is $ORUAPI_COM1"
exec ./build/bustest/bustest
