#!/usr/bin/env bash
# Writes the demo directory and dictionaries when none exist yet. Never touches existing data or
# books. Argument: the program folder. A failure is reported and the program starts all the same
# (it then asks for the disc when a search needs it).
set -euo pipefail
bin="${1:?program folder}"
if [ -x "$bin/qv-demo-data" ]; then
  "$bin/qv-demo-data" || echo "make-demo-data: the demo data could not be written; see above" >&2
fi
