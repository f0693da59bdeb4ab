#!/usr/bin/env bash
# Installs what is missing, builds, makes the demo data when there is none, and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
# The address master's sources are optional: without them the demo uses the generated places.
./scripts/install-deps.sh --address-master ||
  echo "run.sh: the packages for the address master could not be installed" >&2
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The program and its data only; ./test.sh builds the test programs.
cmake --build build -j "$(nproc)" --target program
./scripts/make-address-master.sh build/bin || echo "run.sh: the address master's dictionaries could not be put in place" >&2
./scripts/make-demo-data.sh build/bin
build/bin/qv-addconv build/bin/Dic build/bin/AddConv >/dev/null ||
  echo "run.sh: the data of the address conversion could not be written" >&2
# Said last, where the user sees it before the program starts: what the missing address master
# costs and how to add it.
if [ ! -e build/bin/Dic/Pamuro.dat ]; then
  echo "run.sh: no address dictionaries: the demo uses the generated places and 名称住所検索 has no area lists" >&2
  missing="$(./scripts/install-deps.sh --address-master --missing)"
  if [ -n "$missing" ]; then
    echo "run.sh: the packages they are built from are missing: $missing" >&2
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo "
    echo "run.sh: add them with:  ${sudo}apt-get install --no-install-recommends $missing   and start ./run.sh again" >&2
  else
    echo "run.sh: see make-address-master's message above; ./run.sh tries again at its next start" >&2
  fi
fi
# From a terminal without a session bus, on one of its own that ends with it (start-program.sh).
exec ./scripts/start-program.sh build/bin/Quvarn215 "$@"
