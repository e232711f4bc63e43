#!/usr/bin/env bash
# The shared library defines no name outside the export table, and has a SONAME.
set -euo pipefail
lib="$1"

table="OruCheck I2cSetup I2cPowerOn I2cPowerOff I2cRead I2cWrite I2cReadByte I2cWriteByte
I2cReadWord I2cWriteWord MwSetup MwPowerOn MwPowerOff MwRead MwWrite MwReadByte MwWriteByte
MwReadWord MwWriteWord MwSecRead MwSecWrite MwSecClear MwSecProtect"

status=0
for name in $(nm -D --defined-only "$lib" | awk 'NF == 3 && $3 !~ /^ORUAPI_/ {sub(/@.*/, "", $3); print $3}'); do
  tr ' ' '\n' <<<"$table" | grep -qxF "$name" || { echo "exported but not in the table: $name"; status=1; }
done

nm -D --defined-only "$lib" | grep -qw OruCheck || { echo "OruCheck is not exported"; status=1; }
objdump -p "$lib" | grep -q 'SONAME *liboruapi\.so\.[0-9]' || { echo "no SONAME"; status=1; }
exit $status
