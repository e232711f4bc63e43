#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, for ctest.
#
# Only in a prefix that scripts/windows-test.sh prepared: its own, in a
# temporary folder, with a wineserver already running and no COM port mapped
# to a device of this machine. Anywhere else it refuses, so no test can reach
# a real serial port through Wine's automatic com1 -> /dev/ttyS0 mapping.
#
# Wine runs with the address space laid out without randomisation (setarch
# -R). Its 64-bit loader is linked at a fixed address and its heap begins at
# a random place after it; about one start in two thousand the heap reaches
# the fixed page where Wine then maps the shared user data, and Wine ends
# with status 1 before the program's main, saying so only on its err channel,
# which WINEDEBUG=-all silences. Without randomisation the heap starts right
# after the loader, far below that page.
#
# A failure is never silent: when wine fails without a byte of output, this
# says so with wine's exit status and runs the same command once more with
# Wine's own messages on, to show why. The exit status stays that of the
# first run: nothing that failed is run again to pass. The test programs
# (those built on the tests' entry point) leave a mark in a file named by
# ORUAPI_TEST_STARTED as soon as their main runs, so the report can say
# whether the program's own code ran at all.
set -euo pipefail
trap 'echo "wine-run.sh: line $LINENO failed with status $?" >&2' ERR
if [ -z "${WINEPREFIX:-}" ] || [ ! -e "$WINEPREFIX/.oruapi-test-prefix" ]; then
  echo "wine-run.sh: run under scripts/windows-test.sh (no prepared WINEPREFIX)" >&2
  exit 125
fi
for link in "$WINEPREFIX"/dosdevices/com*; do
  # A link that goes while it is read maps nothing.
  target=$(readlink "$link") || continue
  case "$target" in
    /dev/ttyS* | /dev/ttyUSB* | /dev/ttyACM*)
      echo "wine-run.sh: $link maps a real serial port; refusing" >&2
      exit 125
      ;;
  esac
done
export WINEDEBUG=${WINEDEBUG:--all}
# Wine's messages for the re-run of a silent failure: errors and warnings of
# every channel, the DLLs loaded, exceptions and the processes started.
diagnostics=${ORUAPI_WINE_DIAGNOSTICS:-err+all,warn+all,+loaddll,+seh,+process}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/wine-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Each output stream that is a pipe (ctest's, a test script's capture) passes
# through tee, which notes whether anything came; one that is a regular file
# is left as it is and its size compared; a terminal counts as having output.
# Either way the program writes to what it would write to without this.
streams=()
for fd in 1 2; do
  target=$(readlink "/proc/self/fd/$fd" 2>/dev/null || true)
  if [ -p "/dev/fd/$fd" ]; then
    mkfifo "$scratch/fifo$fd"
    tee "$scratch/seen$fd" <"$scratch/fifo$fd" >&"$fd" &
    streams+=("pipe:$fd:$!")
  elif [ -f "$target" ]; then
    streams+=("file:$fd:$(stat -L -c %s "/dev/fd/$fd")")
  else
    streams+=("other:$fd:")
  fi
done

# The program writes on copies of this script's own streams (3 and 4), not
# on /dev/fd/N opened afresh, which would truncate a file and lose O_APPEND;
# a stream that is a pipe goes to its tee instead.
exec 3>&1 4>&2
[ -p "$scratch/fifo1" ] && exec 3>"$scratch/fifo1"
[ -p "$scratch/fifo2" ] && exec 4>"$scratch/fifo2"
# The mark a test program leaves when its main starts, as a Windows path.
started=$scratch/started
export ORUAPI_TEST_STARTED="Z:${started//\//\\}"
marks=0
[ -f "$1" ] && grep -qaF ORUAPI_TEST_STARTED "$1" && marks=1

norandom=(setarch "$(uname -m)" -R)
status=0
"${norandom[@]}" wine "$@" >&3 2>&4 3>&- 4>&- || status=$?
exec 3>&- 4>&-  # the tees see the end of their input

said=0
for stream in "${streams[@]}"; do
  IFS=: read -r kind fd extra <<<"$stream"
  case $kind in
    pipe)
      wait "$extra" || true
      [ -s "$scratch/seen$fd" ] && said=1
      ;;
    file) [ "$(stat -L -c %s "/dev/fd/$fd")" -gt "$extra" ] && said=1 ;;
    other) said=1 ;;
  esac
done

if [ "$status" -ne 0 ] && [ "$said" -eq 0 ]; then
  {
    echo "wine-run.sh: wine exited with status $status and no output: $*"
    if [ "$marks" -eq 1 ] && [ ! -e "$started" ]; then
      echo "wine-run.sh: the program's main never ran (no start mark): its start-up failed (Wine's, or the loading of its DLLs)"
    fi
    echo "wine-run.sh: the same command again, with WINEDEBUG=$diagnostics:"
    rerun=0
    WINEDEBUG=$diagnostics "${norandom[@]}" wine "$@" </dev/null 2>&1 || rerun=$?
    echo "wine-run.sh: the second run exited with status $rerun; the first run's status $status stands"
  } >&2
fi
exit "$status"
