#!/usr/bin/env bash
# The Python package installs with pip from a copy of python/ (offline, with
# the system's setuptools), its metadata names the MIT licence, and the
# installed copy reads a simulated 24c02 as the README shows, with a bus and
# with a Chip on the whole-chip engine.
set -euo pipefail
python="$1"; library="$2"; chip_library="$3"; source="$4"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cp -r "$source/python" "$scratch/src"
PIP_ROOT_USER_ACTION=ignore "$python" -m pip install --quiet --no-deps --no-build-isolation \
  --no-index --target "$scratch/site" "$scratch/src"
grep -qx 'License: MIT' "$scratch"/site/oruapi-*.dist-info/METADATA \
  || { echo "the package's metadata names no MIT licence"; exit 1; }

head -c 256 /dev/zero | tr '\0' 'x' >"$scratch/24c02.bin"
out=$(cd "$scratch" && PYTHONPATH="$scratch/site" PYTHONDONTWRITEBYTECODE=1 ORUAPI_LIBRARY="$library" \
  ORUCHIP_LIBRARY="$chip_library" ORUAPI_COM1="sim:24c02,image=$scratch/24c02.bin" "$python" -c '
import oruapi
with oruapi.I2cBus(port=1) as bus:
    print(bus.read(0, 16))
with oruapi.Chip(port=1, part="24c02") as chip:
    print(chip.identity.part, chip.size, chip.read(0x80, 4))
import os; assert oruapi.__file__.startswith(os.environ["PYTHONPATH"]), oruapi.__file__')
echo "$out"
[ "$out" = "b'xxxxxxxxxxxxxxxx'
24c02 256 b'xxxx'" ]
