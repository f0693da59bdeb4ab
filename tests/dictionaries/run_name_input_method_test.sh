#!/bin/sh
# Runs name_input_method_tests on a private X server with a private session bus and IBus with the
# Mozc engine, as a Japanese user types. Without the packages it ends with 77, which CTest counts
# as skipped, and says which package is missing.
#   run_name_input_method_test.sh TEST_PROGRAM [gtest arguments]
set -u
program=$1
shift

missing=""
for tool in xvfb-run:xvfb dbus-run-session:dbus ibus-daemon:ibus xdotool:xdotool setxkbmap:x11-xkb-utils; do
  command -v "${tool%%:*}" >/dev/null 2>&1 || missing="$missing ${tool#*:}"
done
[ -e /usr/share/ibus/component/mozc.xml ] || missing="$missing ibus-mozc"
if [ -n "$missing" ]; then
  echo "SKIPPED: the real input method test needs the Debian packages:$missing"
  exit 77
fi

# IBus and Mozc keep their settings in the user's folders: a fresh one for each run. Mozc's
# conversion server refuses to run as root, so root runs the test as nobody. nobody may not reach
# the build at all (a clone in root's home), so root gives nobody its own copy of the test program
# and of the program folder, in a folder under /tmp that nobody owns (TMPDIR may be root's own),
# and runs it there.
as_user=""
if [ "$(id -u)" -eq 0 ]; then
  if ! command -v setpriv >/dev/null 2>&1; then
    echo "SKIPPED: as root the test runs as nobody, which needs setpriv (util-linux)"
    exit 77
  fi
  private=$(mktemp -d /tmp/qv-input-method-XXXXXX) || exit 1
  trap 'rm -rf "$private"' EXIT
  home="$private/home"
  mkdir -p "$private/bin" "$private/tmp" || exit 1
  cp "$program" "$private/bin/" || exit 1
  program="$private/bin/$(basename "$program")"
  if [ -n "${QV_BIN_DIR:-}" ]; then
    # The whole program folder: the windows a test opens read their files (dictionaries, the
    # manual, paper formats) as well as its libraries. Linked where the disk allows, as it is
    # large; nobody only reads it, so its files stay root's.
    cp -al "$QV_BIN_DIR"/. "$private/bin/" 2>/dev/null || cp -a "$QV_BIN_DIR"/. "$private/bin/" || exit 1
    QV_BIN_DIR="$private/bin"
    export QV_BIN_DIR
  fi
  TMPDIR="$private/tmp"
  export TMPDIR
  mkdir -p "$home/.config" "$home/.cache" || exit 1
  chmod 755 "$private/bin" || exit 1
  chown nobody:nogroup "$private" "$private/tmp" || exit 1
  chown -R nobody:nogroup "$home" || exit 1
  as_user="setpriv --reuid=nobody --regid=nogroup --clear-groups"
  cd "$private" || exit 1
else
  home=$(mktemp -d) || exit 1
  trap 'rm -rf "$home"' EXIT
  mkdir -p "$home/.config" "$home/.cache"
fi

# The keyboard is a Japanese one (its 半角/全角 key switches Mozc's input on); the engine is
# picked for the focused field by the test, as a user picks it from IBus's list.
$as_user env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
  QV_TEST_PLATFORM=xcb QT_IM_MODULE=ibus \
  dbus-run-session -- xvfb-run -a -s '-screen 0 1366x768x24' sh -c '
  setxkbmap -layout jp || exit 1
  ibus-daemon --daemonize --replace --panel=disable --config=/usr/libexec/ibus-memconf >/dev/null 2>&1
  for i in $(seq 1 100); do ibus list-engine 2>/dev/null | grep -q mozc-jp && break; sleep 0.1; done
  if ! ibus list-engine 2>/dev/null | grep -q mozc-jp; then echo "IBus does not list Mozc"; exit 1; fi
  "$0" "$@"
  status=$?
  ibus exit >/dev/null 2>&1
  exit $status
' "$program" "$@"
