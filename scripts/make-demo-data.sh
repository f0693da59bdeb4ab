#!/usr/bin/env bash
# Writes the demo directory and dictionaries when none exist yet. Never touches existing data or
# books. Argument: the program folder.
set -euo pipefail
bin="${1:?program folder}"
if [ -x "$bin/qv-demo-data" ]; then
  "$bin/qv-demo-data"
fi
