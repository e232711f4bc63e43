#!/usr/bin/env bash
# The Wine runner (cmake/windows/wine-run.sh) against a stand-in `wine` on
# PATH, so no Wine is needed: a program's streams and status pass through
# unchanged, a failure without output is reported with wine's status and a
# second run with Wine's messages on, and a prefix that is not prepared or
# maps a real serial port is refused before wine runs. Wine runs with the
# address space laid out without randomisation, and the report says whether
# a test program's main ran at all.
# Usage: wine_run_test.sh WINE_RUN_SH
set -euo pipefail
runner=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# The stand-in: its behaviour comes from FAKE_WINE (out, err, silent, crash,
# cat), and every call is logged with its WINEDEBUG. With Wine's messages on
# it prints them, as Wine would.
mkdir -p "$work/bin"
cat >"$work/bin/wine" <<'EOF'
#!/usr/bin/env bash
echo "WINEDEBUG=$WINEDEBUG $*" >>"$FAKE_WINE_LOG"
case "$WINEDEBUG" in
  -all) ;;
  *) echo "0024:err:module:import_dll Library missing.dll not found" >&2 ;;
esac
# A test program's mark that its main started (wine-run.sh names the file
# as a Windows path on drive Z:).
mark() { local path=${ORUAPI_TEST_STARTED#Z:}; echo started >"${path//\\//}"; }
first=0
[ "$WINEDEBUG" = -all ] && first=1
case "$FAKE_WINE" in
  # As Wine's loader when its heap lands on the page of the shared user
  # data: possible only with the address space randomised, and then silent.
  needs-fixed-layout)
    (( 0x$(cat /proc/self/personality) & 0x0040000 )) || exit 1
    echo "[  PASSED  ] 1 test."
    ;;
  # Wine's start-up fails silently the first time, the program's main never
  # runs; the second time the test runs and passes.
  nostart) [ "$first" = 1 ] && exit 1; mark; echo "[  PASSED  ] 1 test."; exit 0 ;;
  # The program's main ran and it failed without a word.
  started-silent) mark; exit 1 ;;
  out) echo "[ RUN      ] A.B"; exit 1 ;;
  err) echo "assertion failed" >&2; exit 1 ;;
  silent) exit 0 ;;
  crash) exit 53 ;;
  cat) cat ;;
esac
EOF
chmod +x "$work/bin/wine"
export PATH="$work/bin:$PATH" FAKE_WINE_LOG="$work/calls"

prefix="$work/prefix"
mkdir -p "$prefix/dosdevices"
touch "$prefix/.oruapi-test-prefix"
export WINEPREFIX="$prefix"
unset WINEDEBUG

# run MODE: the runner with stdout and stderr captured through pipes, as
# ctest runs it; sets status, stdout, stderr and calls (wine's invocations).
run() {
  : >"$FAKE_WINE_LOG"
  rm -f "$work/o" "$work/e"
  mkfifo "$work/o" "$work/e"
  cat <"$work/o" >"$work/stdout" &
  local out=$!
  cat <"$work/e" >"$work/stderr" &
  local err=$!
  status=0
  FAKE_WINE=$1 bash "$runner" "${2:-prog.exe}" --gtest_filter=A.B >"$work/o" 2>"$work/e" </dev/null || status=$?
  wait "$out" "$err"
  stdout=$(cat "$work/stdout"); stderr=$(cat "$work/stderr")
  calls=$(wc -l <"$FAKE_WINE_LOG")
}

# Test programs: one that leaves the start mark (its binary names the
# variable, as the tests' entry point does) and one that does not.
printf 'MZ...ORUAPI_TEST_STARTED...' >"$work/marking.exe"
printf 'MZ...' >"$work/plain.exe"

# mode | program | status | wine calls | stderr must contain | stderr must not contain
cases=(
  "out|prog.exe|1|1||wine exited"
  "err|prog.exe|1|1|assertion failed|wine exited"
  "silent|prog.exe|0|1||wine exited"
  "crash|prog.exe|53|2|wine exited with status 53 and no output: prog.exe --gtest_filter=A.B|"
  "needs-fixed-layout|prog.exe|0|1||wine exited"
  "nostart|$work/marking.exe|1|2|main never ran (no start mark)|its status stands"
  "started-silent|$work/marking.exe|1|2|the first run's status 1 stands|main never ran"
  "nostart|$work/plain.exe|1|2|the first run's status 1 stands|main never ran"
)
for row in "${cases[@]}"; do
  IFS='|' read -r mode program want_status want_calls must must_not <<<"$row"
  run "$mode" "$program"
  [ "$status" -eq "$want_status" ] || fail "$mode: status $status, not $want_status"
  [ "$calls" -eq "$want_calls" ] || fail "$mode: wine ran $calls times, not $want_calls"
  [ -z "$must" ] || grep -qF -- "$must" <<<"$stderr" || fail "$mode: stderr lacks '$must': $stderr"
  [ -z "$must_not" ] || ! grep -qF -- "$must_not" <<<"$stderr" || fail "$mode: stderr has '$must_not': $stderr"
done

# The silent failure's second run: the same command with Wine's messages on,
# whose own output and status are shown.
run crash
head -1 "$FAKE_WINE_LOG" | grep -qx 'WINEDEBUG=-all prog.exe --gtest_filter=A.B' \
  || fail "first run: $(head -1 "$FAKE_WINE_LOG")"
sed -n 2p "$FAKE_WINE_LOG" | grep -qE '^WINEDEBUG=[^ ]*err\+all[^ ]* prog.exe --gtest_filter=A.B$' \
  || fail "second run: $(sed -n 2p "$FAKE_WINE_LOG")"
grep -qF 'err:module:import_dll Library missing.dll not found' <<<"$stderr" \
  || fail "Wine's messages of the second run are not shown: $stderr"
grep -qF 'the second run exited with status 53' <<<"$stderr" || fail "no status of the second run: $stderr"
[ -z "$stdout" ] || fail "the report went to standard output: $stdout"

# Binary bytes cross unchanged from standard input to a pipe and to a file;
# a failure whose output went to a file is not silent.
head -c 4096 /dev/urandom >"$work/bytes"
FAKE_WINE="cat" bash "$runner" prog.exe <"$work/bytes" | cat >"$work/piped"
cmp -s "$work/bytes" "$work/piped" || fail "bytes changed through a pipe"
FAKE_WINE="cat" bash "$runner" prog.exe <"$work/bytes" >"$work/filed"
cmp -s "$work/bytes" "$work/filed" || fail "bytes changed into a file"
: >"$FAKE_WINE_LOG"
status=0
FAKE_WINE=out bash "$runner" prog.exe >"$work/filed" 2>"$work/stderr" || status=$?
[ "$status" -eq 1 ] && [ "$(wc -l <"$FAKE_WINE_LOG")" -eq 1 ] \
  || fail "output into a file: status $status, $(wc -l <"$FAKE_WINE_LOG") runs"

# A log the output is appended to keeps what it held: the program writes on
# the runner's own stream, not on the file opened afresh.
for fd in 1 2; do
  echo "earlier line" >"$work/log"
  FAKE_WINE=$([ "$fd" = 1 ] && echo out || echo err) bash "$runner" prog.exe >>"$work/log" 2>&1 || true
  [ "$(head -1 "$work/log")" = "earlier line" ] && [ "$(wc -l <"$work/log")" -eq 2 ] \
    || fail "appending stream $fd to a log: $(cat "$work/log")"
done

# Refused before wine runs: no prepared prefix, a COM port mapped to a real
# serial device (a link in the scratch prefix only; nothing opens it).
refused() {
  : >"$FAKE_WINE_LOG"
  status=0
  FAKE_WINE=silent bash "$runner" prog.exe >/dev/null 2>"$work/stderr" || status=$?
  [ "$status" -eq 125 ] && [ ! -s "$FAKE_WINE_LOG" ] || fail "$1: status $status, wine ran: $(cat "$FAKE_WINE_LOG")"
}
WINEPREFIX="$work/elsewhere" refused "an unprepared prefix"
ln -s /dev/ttyS0 "$prefix/dosdevices/com1"
refused "com1 mapped to /dev/ttyS0"
rm "$prefix/dosdevices/com1"

[ "$failures" -eq 0 ] || exit 1
echo "wine-run.sh: streams and status pass through; a silent failure is reported and shown again; Wine runs without address randomisation"
