#!/usr/bin/env bash
# liboruchip defines exactly the exports its header declares, has its
# SONAME, and stands on liboruapi's shared library.
set -euo pipefail
lib="$1"
header="$2"

status=0
declared=$(grep -oE 'ORUCHIP_CALL oruchip_[a-z_]+\(' "$header" | sed -E 's/.* (oruchip_[a-z_]+)\(/\1/' | sort -u)
defined=$(nm -D --defined-only "$lib" | awk 'NF == 3 && $3 !~ /^ORUCHIP_/ {sub(/@.*/, "", $3); print $3}' | sort -u)
for name in $defined; do
  grep -qxF "$name" <<<"$declared" || { echo "exported but not declared: $name"; status=1; }
done
for name in $declared; do
  grep -qxF "$name" <<<"$defined" || { echo "declared but not exported: $name"; status=1; }
done
objdump -p "$lib" | grep -q 'SONAME *liboruchip\.so\.[0-9]' || { echo "no SONAME"; status=1; }
objdump -p "$lib" | grep -q 'NEEDED *liboruapi\.so\.[0-9]' || { echo "does not need liboruapi"; status=1; }
exit $status
