#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, for ctest.
#
# Only in a prefix that scripts/windows-test.sh prepared: its own, in a
# temporary folder, with a wineserver already running and no COM port mapped
# to a device of this machine. Anywhere else it refuses, so no test can reach
# a real serial port through Wine's automatic com1 -> /dev/ttyS0 mapping.
set -euo pipefail
if [ -z "${WINEPREFIX:-}" ] || [ ! -e "$WINEPREFIX/.oruapi-test-prefix" ]; then
  echo "wine-run.sh: run under scripts/windows-test.sh (no prepared WINEPREFIX)" >&2
  exit 125
fi
for link in "$WINEPREFIX"/dosdevices/com*; do
  [ -L "$link" ] || continue
  case "$(readlink "$link")" in
    /dev/ttyS* | /dev/ttyUSB* | /dev/ttyACM*)
      echo "wine-run.sh: $link maps a real serial port; refusing" >&2
      exit 125
      ;;
  esac
done
export WINEDEBUG=${WINEDEBUG:--all}
exec wine "$@"
