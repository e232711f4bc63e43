#!/usr/bin/env bash
# A pass of the message pump in a process without GLib makes no system call:
# the lines strace records between the program's two markers must be none.
set -uo pipefail
program="$1"

command -v strace >/dev/null || { echo "strace is not installed"; exit 77; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# LeakSanitizer, in a sanitized build, cannot run under ptrace.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -o "$log" "$program"
status=$?
if [ "$status" -eq 77 ]; then echo "GLib is loaded into the program: nothing to show"; exit 77; fi
if ! grep -q 'pump passes begin' "$log"; then
  cat "$log"
  echo "strace recorded nothing of the program (is ptrace refused here?)"
  exit 77
fi
[ "$status" -eq 0 ] || { echo "the program failed with status $status"; exit 1; }
between=$(sed -n '/pump passes begin/,/pump passes end/p' "$log" | sed '1d;$d')
grep -q 'pump passes end' "$log" || { echo "the end marker is missing"; exit 1; }
if [ -n "$between" ]; then
  echo "system calls made by 1000 pump passes without GLib:"
  echo "$between"
  exit 1
fi
echo "1000 pump passes, no system call"
