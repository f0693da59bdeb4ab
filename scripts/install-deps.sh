#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need, and only what is missing.
# Quiet and quick when everything is already there.
#
#   install-deps.sh                    what the build and the program need (run.sh)
#   install-deps.sh --tests            that and what only the tests need (test.sh): IBus with the
#                                      Mozc engine and the tools that type into it on a private X
#                                      server (tests/dictionaries/run_name_input_method_test.sh),
#                                      and MeCab, which the manual's index is checked with
#   install-deps.sh --address-master   what building the address master needs instead (run.sh
#                                      only; the tests never build it): the IPA dictionary for
#                                      MeCab, MeCab's library, and npm from Debian unless the
#                                      machine has an npm already
#   ... --missing                      with any of the above: writes the missing packages on one
#                                      line and installs nothing
#
# apt's locks: on a freshly booted machine the system's automatic updates, or another install, often
# hold them. The update and the install then wait for them, up to ten minutes (QV_APT_LOCK_WAIT
# seconds), saying every half minute (QV_APT_LOCK_REPORT) which lock they wait for and who holds
# it. apt runs with LC_ALL=C: its messages are read. QV_APT replaces apt-get
# (tests/scripts/install_deps_lock_test.sh gives a fake that finds the lock held).
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-dev pkg-config ccache mold python3
  qt6-base-dev libgl-dev qt6-pdf-dev qt6-svg-dev qt6-translations-l10n
  libsqlite3-dev libssl-dev libblkid-dev libqrencode-dev zbar-tools libzint-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-ipafont-gothic fonts-ipafont-mincho poppler-utils
  xvfb xauth
)
# The input method tests type with real key events into IBus with Mozc on a private X server and
# session bus; as root they run as nobody through setpriv (util-linux, always there). The window
# manager test runs openbox on such a server and marks a panel's strip with xprop (x11-utils). The
# manual's tests check the index's readings against the command mecab and its UTF-8 dictionary;
# tests of the user's folders give another user rights through an ACL with setfacl (acl). The
# trials of sticks without a lasting name make FAT and exFAT images and mount them through FUSE
# (dosfstools, exfatprogs, exfat-fuse, fusefat).
test_packages=(ibus ibus-mozc xdotool dbus x11-xkb-utils openbox x11-utils acl mecab mecab-ipadic-utf8
  dosfstools exfatprogs exfat-fuse fusefat)

list_only=false
for arg in "$@"; do
  case "$arg" in
    --tests) packages+=("${test_packages[@]}") ;;
    --address-master)
      packages=(mecab-ipadic mecab-ipadic-utf8 libmecab-dev)
      command -v npm >/dev/null || packages+=(npm)
      ;;
    --missing) list_only=true ;;
    *) echo "install-deps.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if $list_only; then
  echo "${missing[*]}"
  exit 0
fi
[ ${#missing[@]} -eq 0 ] && exit 0

apt="${QV_APT:-apt-get}"
lock_wait="${QV_APT_LOCK_WAIT:-600}"
report_every="${QV_APT_LOCK_REPORT:-30}"
# Seconds between two tries; apt itself waits as long for the dpkg locks, which it can wait for
# (DPkg::Lock::Timeout); for the lists lock of the update and the download lock of the install it
# gives up at once, so the waiting between tries is ours.
retry=$((report_every < 5 ? report_every : 5))

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
errors="$(mktemp)"
trap 'rm -f "$errors"' EXIT

# Who holds a lock file, as apt names a holder: "process PID (NAME)"; nothing when no process
# holds it. dpkg's locks are fcntl locks, which /proc/locks lists with the holder's process and the
# file's device (major:minor in hex) and inode; apt names no holder of the dpkg locks once it has
# waited for them (DPkg::Lock::Timeout), so the holder is looked up here. A folder (the
# administration directory) is locked through its file "lock". On an overlay file system (a
# container) the device /proc/locks gives may not be the one stat gives: then the one lock on that
# inode counts.
lock_holder() {
  local file="$1" dev ino pid
  [ -d "$file" ] && file="${file%/}/lock"
  dev="$(stat -L -c %d "$file" 2>/dev/null)" || return 0
  ino="$(stat -L -c %i "$file")"
  pid="$(awk -v id="$(printf '%02x:%02x:%s' $(((dev >> 8) & 0xfff)) $(((dev & 0xff) | ((dev >> 12) & 0xfff00))) "$ino")" \
    -v ino="$ino" '
      $0 ~ /->/ || $5 <= 0 { next }
      $6 == id { print $5; found = 1; exit }
      { n = split($6, part, ":"); if (part[n] == ino) { others++; other = $5 } }
      END { if (!found && others == 1) print other }' /proc/locks 2>/dev/null)"
  [ -n "$pid" ] && echo "process $pid ($(cat "/proc/$pid/comm" 2>/dev/null || echo '?'))"
}

# The lock that apt's messages say it could not get, with its holder; nothing when the failure was
# not a held lock. apt runs with LC_ALL=C, so its messages are these whatever the user's language.
held_lock() {
  local apt_says lock holder
  apt_says="$(sed -n -e 's/^E: Could not get lock \(.*\)\. It is held by \(.*\)$/\1, held by \2/p' \
         -e 's/^E: Could not get lock \([^ ]*\) - .*$/\1/p' \
         -e 's/^E: Unable to acquire the dpkg frontend lock (\(.*\)), is another process using it?$/\1/p' \
         -e 's/^E: Unable to lock the administration directory (\(.*\)), is another process using it?$/\1/p' \
    "$errors" | head -n 1)"
  case "$apt_says" in
    "" | *", held by "*) echo "$apt_says"; return ;;
  esac
  lock="$apt_says"
  holder="$(lock_holder "$lock")"
  echo "$lock${holder:+, held by $holder}"
}

# Runs apt with the arguments until it gets its locks or lock_wait seconds have passed.
apt_waiting() {
  local what="${apt##*/} $1" start=$SECONDS tried lock reported=-1 status
  while :; do
    tried=$SECONDS
    status=0
    $sudo env LC_ALL=C "$apt" -o DPkg::Lock::Timeout="$retry" "$@" 2>"$errors" || status=$?
    lock="$(held_lock)"
    if [ "$status" -eq 0 ] || [ -z "$lock" ]; then
      cat "$errors" >&2
      return "$status"
    fi
    local waited=$((SECONDS - start))
    if [ "$waited" -ge "$lock_wait" ]; then
      cat "$errors" >&2
      echo "install-deps.sh: gave up after $waited s: $what still cannot get the lock $lock" >&2
      return "$status"
    fi
    if [ "$reported" -lt 0 ] || [ $((SECONDS - reported)) -ge "$report_every" ]; then
      echo "install-deps.sh: $what waits for the lock $lock ($waited s of at most $lock_wait s)" >&2
      reported=$SECONDS
    fi
    local pause=$((retry - (SECONDS - tried)))
    [ "$pause" -gt 0 ] && sleep "$pause"
  done
}

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt_waiting update -qq
apt_waiting install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
