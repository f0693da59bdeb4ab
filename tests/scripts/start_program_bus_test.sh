#!/usr/bin/env bash
# ./run.sh starts the program through scripts/start-program.sh. Started from a terminal without a
# session bus (none named, none at $XDG_RUNTIME_DIR/bus), the program runs on a bus given to it,
# not one that the D-Bus library would start for the display and leave behind, and nothing started
# for it (a bus, a service the bus started) is left once it has ended. Skipped (77) without an X
# server or dbus-run-session.
#   start_program_bus_test.sh START_SCRIPT PROGRAM
set -uo pipefail
start=$1
program=$2
for tool in xvfb-run Xvfb dbus-run-session dbus-daemon; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is missing here"
    exit 77
  fi
done

work=$(mktemp -d)
# Every process started for this run carries the mark in its environment, whoever started it.
mark="start-program-test-$$-$RANDOM$RANDOM"
marked() {
  grep -lzx "QV_START_MARK=$mark" /proc/[0-9]*/environ 2>/dev/null | sed 's|^/proc/\([0-9]*\)/environ$|\1|'
}
cleanup() {
  local pid
  for pid in $(marked); do kill -KILL "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/runtime"
chmod 0700 "$work/runtime"

# As a terminal on the desktop starts it: a display, no bus; the program's data in a home of its own.
env -u DBUS_SESSION_BUS_ADDRESS -u QT_QPA_PLATFORM -u QUVARN_APPDATA HOME="$work/home" \
  XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config" \
  QV_START_MARK="$mark" \
  xvfb-run -a -s '-screen 0 1366x768x24' "$start" "$program" >"$work/output" 2>&1 &
runner=$!

name=$(basename "$program")
pid=""
for _ in $(seq 1 200); do
  for p in $(marked); do
    [ "$(basename "$(readlink "/proc/$p/exe" 2>/dev/null)")" = "$name" ] && pid=$p
  done
  [ -n "$pid" ] && break
  sleep 0.1
done
if [ -z "$pid" ]; then
  echo "FAILED: $name did not start"
  cat "$work/output"
  exit 1
fi
failures=0
if ! tr '\0' '\n' <"/proc/$pid/environ" | grep -q '^DBUS_SESSION_BUS_ADDRESS=.'; then
  echo "FAILED: $name runs without a session bus of its own: the first question to the bus starts one that stays"
  failures=$((failures + 1))
fi
# Long enough for the start's questions to the bus (the accessibility bridge asks at once).
sleep 3
kill -TERM "$pid"
for _ in $(seq 1 100); do
  kill -0 "$runner" 2>/dev/null || break
  sleep 0.1
done
wait "$runner" 2>/dev/null
# What loses its bus ends on its own a moment later.
left=""
for _ in $(seq 1 30); do
  left=$(marked)
  [ -z "$left" ] && break
  sleep 0.1
done
if [ -n "$left" ]; then
  echo "FAILED: left running after $name ended:"
  for p in $left; do echo "  $p $(tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null)"; done
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || { echo "its output:"; cat "$work/output"; exit 1; }
echo "passed: $name had a bus of its own, and nothing started for it outlived it"
