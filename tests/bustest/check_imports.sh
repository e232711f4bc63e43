#!/usr/bin/env bash
# The panel binds liboruapi at load time and takes exactly ten of its
# exports: the setup, power-on, power-off, block read and block write of
# each bus.
set -euo pipefail
program="$1"; lib="$2"

expected="I2cPowerOff I2cPowerOn I2cRead I2cSetup I2cWrite MwPowerOff MwPowerOn MwRead MwSetup MwWrite"

names() { sed 's/@.*//' | sort -u; }
imports=$(nm -D --undefined-only "$program" | awk '{print $NF}' | names)
exports=$(nm -D --defined-only "$lib" | awk 'NF == 3 {print $3}' | names)
taken=$(comm -12 <(echo "$imports") <(echo "$exports") | tr '\n' ' ' | sed 's/ $//')

status=0
[ "$taken" = "$expected" ] || { echo "takes from liboruapi: $taken"; echo "expected:            $expected"; status=1; }
soname=$(objdump -p "$lib" | awk '/SONAME/ {print $2}')
needed=$(objdump -p "$program" | awk '$1 == "NEEDED" {print $2}')
grep -qxF "$soname" <<<"$needed" || { echo "$soname is not among the libraries loaded with the program"; status=1; }
exit $status
