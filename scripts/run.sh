#!/usr/bin/env bash
# Installs what is missing, builds oruapi and runs the example client on the
# simulated programmer (or on the port ORUAPI_COM1 names, when set).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target oru_example

export ORUAPI_COM1="${ORUAPI_COM1:-sim:none}"
echo "port 1 is $ORUAPI_COM1"
exec ./build/examples/oru_example 1
