#!/usr/bin/env bash
# orutool.exe with oruapi.dll beside it, as the zip ships them, under the
# emulator: a whole 24c02 written from a file and read back to a file and to
# standard output (bytes 0x0A, 0x0D and 0x1A must cross unchanged), an output
# file replaced in place, and a missing COM port explained.
# Usage: orutool_exe_test.sh EMULATOR ORUTOOL_EXE ORUAPI_DLL
set -euo pipefail
emulator=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$2" "$3" "$work/"
cd "$work"
fail() { echo "FAILED: $*" >&2; exit 1; }
run() { "$emulator" ./orutool.exe "$@"; }

# Every byte value, and then some, in a 256-byte part.
python3 -c "import sys; sys.stdout.buffer.write(bytes(range(256)))" >chip.bin
# The part starts erased; its image file exists, so no write cycle waits for
# its creation.
python3 -c "import sys; sys.stdout.buffer.write(bytes([255]) * 256)" >part.bin
export ORUAPI_COM1="sim:24c02,image=part.bin"
run write -q -p 24c02 chip.bin || fail "write"
cmp -s chip.bin part.bin || fail "the simulated part does not hold the file"
run read -q -p 24c02 back.bin || fail "read to a file"
cmp -s chip.bin back.bin || fail "the file read back differs"
run read -q -p 24c02 - >stdout.bin || fail "read to standard output"
cmp -s chip.bin stdout.bin || fail "standard output is not the chip's bytes (text mode?)"
run verify -q -p 24c02 - <chip.bin || fail "verify from standard input"

# An existing output file is replaced, not refused.
printf 'old content' >back.bin
run read -q -p 24c02 back.bin || fail "read over an existing file"
cmp -s chip.bin back.bin || fail "the existing file was not replaced"
ls ./*.orutool-* >/dev/null 2>&1 && fail "a temporary file was left behind"

# A COM port that does not exist, and the port's default name.
export ORUAPI_COM1='\\.\COM199'
run check 2>err.txt && fail "check on a missing port succeeded"
grep -q 'COM199 does not exist' err.txt || fail "no 'does not exist' cause: $(cat err.txt)"
unset ORUAPI_COM1
export ORUAPI_COM9=/nonexistent/none
run check --port 9 >/dev/null 2>&1 && fail "check on a missing device succeeded"
echo "orutool.exe: whole-chip round trip, binary streams, replaced file, missing port"
