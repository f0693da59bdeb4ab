#!/bin/sh
# The build photographs the manual's windows (tools/manual/ManualShots) while ./run.sh builds, so
# what the tool writes is in front of the user: the offscreen platform's notes for every window
# shown ("This plugin does not support propagateSizeHints()", "... raise()") are not. Run as the
# build runs it, on a stage and into a shot folder of its own.
#   manual_shots_output_test.sh MANUALSHOTS SCREEN_CONFIG PROGRAM_FOLDER
set -u
shots=$1 config=$2 bin=$3
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
QT_QPA_PLATFORM="offscreen:configfile=$config" "$shots" "$work/shots" "$work/stage" "$bin" >"$work/output" 2>&1
status=$?
cat "$work/output"
if [ "$status" -ne 0 ]; then
  echo "FAILED: ManualShots ended with $status"
  exit 1
fi
if grep -q 'This plugin does not support' "$work/output"; then
  echo "FAILED: $(grep -c 'This plugin does not support' "$work/output") lines of the offscreen platform's notes"
  exit 1
fi
exit 0
