#!/usr/bin/env bash
# Runs a Windows program of the cross build under the emulator in a scratch
# folder, with the DLLs named after it beside it, as the zip ships them: the
# loader finds them there and nowhere else in the build tree.
# Usage: run_beside.sh EMULATOR PROGRAM DLL...
set -euo pipefail
emulator=$1 program=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$program" "$@" "$work/"
cd "$work"
"$emulator" "./$(basename "$program")"
