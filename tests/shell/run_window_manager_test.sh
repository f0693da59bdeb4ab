#!/bin/sh
# Runs window_manager_tests on a private X server of 1366 x 768 (or QV_WM_SCREEN, e.g. 1024x600)
# with a window manager (openbox)
# whose title bars are taller than the frame the program allows for before a window is framed, as
# some desktops' are. Without an X server the test ends with 77, which CTest counts as skipped, and
# says why; a missing window manager or tool fails it, naming the package (install-deps.sh --tests).
#   run_window_manager_test.sh TEST_PROGRAM [gtest arguments]
set -u
program=$1
shift

if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIPPED: no X server can be started here (the Debian package xvfb is missing)"
  exit 77
fi
missing=""
for tool in openbox:openbox xdotool:xdotool xprop:x11-utils; do
  command -v "${tool%%:*}" >/dev/null 2>&1 || missing="$missing ${tool#*:}"
done
if [ -n "$missing" ]; then
  echo "FAILED: the window manager test needs the Debian packages:$missing (scripts/install-deps.sh --tests)"
  exit 1
fi

config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
cat >"$config/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew></focus>
  <theme>
    <name>Clearlooks</name>
    <titleLayout>NLIMC</titleLayout>
    <font place="ActiveWindow"><name>sans</name><size>18</size></font>
    <font place="InactiveWindow"><name>sans</name><size>18</size></font>
  </theme>
</openbox_config>
XML

# No input method: the keys reach the program as they are typed.
QV_TEST_PLATFORM=xcb QT_IM_MODULE=none QV_WINDOW_MANAGER=openbox \
  xvfb-run -a -s "-screen 0 ${QV_WM_SCREEN:-1366x768}x24" sh -c '
  config=$1
  shift
  openbox --config-file "$config" >/dev/null 2>&1 &
  wm=$!
  for i in $(seq 1 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done
  if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
    echo "FAILED: openbox did not start"
    kill $wm 2>/dev/null
    exit 1
  fi
  "$@"
  status=$?
  kill $wm 2>/dev/null
  wait $wm 2>/dev/null
  exit $status
' sh "$config/rc.xml" "$program" "$@"
