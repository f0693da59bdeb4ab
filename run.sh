#!/usr/bin/env bash
# Installs what is missing, builds, makes the demo data when there is none, and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
# The address master's sources are optional: without them the demo uses the generated places.
./scripts/install-deps.sh --address-master ||
  echo "run.sh: the packages for the address master could not be installed; the demo uses the generated places" >&2
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The program and its data only; ./test.sh builds the test programs.
cmake --build build -j "$(nproc)" --target program
./scripts/make-address-master.sh build/bin || echo "run.sh: the address master's dictionaries could not be put in place" >&2
./scripts/make-demo-data.sh build/bin
build/bin/qv-addconv build/bin/Dic build/bin/AddConv >/dev/null ||
  echo "run.sh: the data of the address conversion could not be written" >&2
exec build/bin/Quvarn215 "$@"
