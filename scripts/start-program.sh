#!/bin/sh
# Starts the program for ./run.sh:  start-program.sh PROGRAM [ARGUMENTS]
#
# Started from a terminal without a session bus, the program would have the D-Bus library start a
# bus of its own for the display (autolaunch) the first time anything in it asks the bus (Qt's
# accessibility bridge does at the start), and that bus and what it started would stay after the
# program ends. So the program then runs on a session bus of its own that ends with it; on it the
# desktop's file manager can still be started to show a folder link.
set -eu
program=$1
shift
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ] &&
  command -v dbus-run-session >/dev/null 2>&1 && command -v dbus-daemon >/dev/null 2>&1; then
  here=$(cd "$(dirname "$0")" && pwd)
  exec dbus-run-session --dbus-daemon="$here/quiet-bus-daemon.sh" -- "$program" "$@"
fi
exec "$program" "$@"
