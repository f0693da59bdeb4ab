#!/usr/bin/env bash
# Installs what is missing, builds, makes the demo data when there is none, and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
./scripts/make-demo-data.sh build/bin
exec build/bin/Quvarn215 "$@"
