#!/usr/bin/env bash
# scripts/install-deps.sh with apt-get replaced by a fake that finds apt's locks held: the update
# and the install wait for them and say which lock they wait for, give up after the time allowed,
# and fail at once on an error that is no held lock.
#   install_deps_lock_test.sh PATH/TO/install-deps.sh
set -uo pipefail
script="${1:?install-deps.sh}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# Every package counts as missing; sudo runs the command as it is.
mkdir -p "$work/bin"
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
# The fake apt-get: logs its arguments; while the count of calls of a subcommand is below the
# number in $work/hold-<subcommand>, it fails as apt does with the message in $work/message-<subcommand>,
# in Japanese ($work/message-<subcommand>.ja) when its locale says Japanese, as apt's own does.
cat >"$work/bin/fake-apt" <<'FAKE'
#!/bin/sh
echo "$*" >>"$WORK/calls"
for a in "$@"; do case "$a" in update|install) sub=$a ;; esac; done
n=$(grep -c " $sub" "$WORK/calls")
hold=$(cat "$WORK/hold-$sub" 2>/dev/null || echo 0)
message="$WORK/message-$sub"
case "${LC_ALL:-${LC_MESSAGES:-${LANG:-C}}}" in ja_JP*) message="$message.ja" ;; esac
if [ "$n" -le "$hold" ]; then
  cat "$message" >&2
  exit 100
fi
exit 0
FAKE
chmod +x "$work/bin/"*

# run NAME UPDATE_HOLDS INSTALL_HOLDS [install-deps.sh options]: the exit code in $work/NAME.rc,
# its error output in $work/NAME.err, the fake's calls in $work/calls.
run() {
  local name=$1
  rm -f "$work/calls"
  touch "$work/calls"
  echo "$2" >"$work/hold-update"
  echo "$3" >"$work/hold-install"
  shift 3
  WORK="$work" PATH="$work/bin:$PATH" QV_APT="$work/bin/fake-apt" QV_APT_LOCK_REPORT=1 \
    QV_APT_LOCK_WAIT="${LOCK_WAIT:-600}" bash "$script" "$@" >"$work/$name.out" 2>"$work/$name.err"
  echo $? >"$work/$name.rc"
}
calls() { grep -c " $1" "$work/calls"; }
expect() {  # expect NAME DESCRIPTION CONDITION...
  local name=$1 what=$2
  shift 2
  if ! "$@"; then
    fail "$name: $what"
    sed 's/^/    /' "$work/$name.err"
  fi
}

echo 'E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (unattended-upgr)
E: Unable to lock directory /var/lib/apt/lists/' >"$work/message-update"
echo 'E: ロック /var/lib/apt/lists/lock を取得できませんでした。プロセス 4242 (unattended-upgr) が保持しています
E: ディレクトリ /var/lib/apt/lists/ をロックできません' >"$work/message-update.ja"
# The dpkg frontend lock, a file of the test's own, held as dpkg holds it (an fcntl lock) by a
# process that apt's message does not name.
frontend="$work/lock-frontend"
echo "E: Unable to acquire the dpkg frontend lock ($frontend), is another process using it?" >"$work/message-install"
echo "E: dpkg フロントエンドロック ($frontend) を取得できません。他のプロセスが使用していませんか?" >"$work/message-install.ja"
touch "$frontend"
python3 -c '
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR)
fcntl.lockf(fd, fcntl.LOCK_EX)
open(sys.argv[1] + ".taken", "w").close()
time.sleep(600)' "$frontend" &
holder=$!
trap 'kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -e "$frontend.taken" ] && break; sleep 0.1; done
holder_name="$(cat "/proc/$holder/comm")"

# The lists lock held for two tries of the update, the dpkg lock for one of the install: both wait,
# name the lock and its holder (the one apt names, or the one that holds the dpkg lock), then install.
run held 2 1
expect held "exits 0 once the locks are free" [ "$(cat "$work/held.rc")" = 0 ]
expect held "tries the update until the lists lock is free" [ "$(calls update)" = 3 ]
expect held "tries the install until the dpkg lock is free" [ "$(calls install)" = 2 ]
expect held "says the update waits for the lists lock and who holds it" \
  grep -q 'fake-apt update waits for the lock /var/lib/apt/lists/lock, held by process 4242 (unattended-upgr)' "$work/held.err"
expect held "says the install waits for the dpkg lock and who holds it" \
  grep -qF "fake-apt install waits for the lock $frontend, held by process $holder ($holder_name) (" "$work/held.err"
expect held "lets apt wait for the dpkg locks itself" grep -q -- '-o DPkg::Lock::Timeout=1 install' "$work/calls"
expect held "installs what is missing" grep -q 'install -y -qq --no-install-recommends cmake ' "$work/calls"
expect held "does not repeat apt's lock errors" bash -c "! grep -q '^E:' '$work/held.err'"

# The same in a Japanese session: apt is asked in its own words, so the script knows them.
LC_ALL= LC_MESSAGES= LANG=ja_JP.UTF-8 run japanese 2 1
expect japanese "exits 0 once the locks are free" [ "$(cat "$work/japanese.rc")" = 0 ]
expect japanese "tries until the locks are free" [ "$(calls update) $(calls install)" = "3 2" ]
expect japanese "says which locks it waits for and who holds them" \
  grep -qF "waits for the lock $frontend, held by process $holder ($holder_name) (" "$work/japanese.err"

# The lock never freed: gives up after the time allowed, with apt's error, and installs nothing.
LOCK_WAIT=2 run never 1000 0
expect never "fails" [ "$(cat "$work/never.rc")" != 0 ]
expect never "gives up within the time allowed" [ "$(calls update)" -le 4 ]
expect never "says it gave up and on which lock" grep -q 'gave up after [0-9]* s: fake-apt update still cannot get the lock /var/lib/apt/lists/lock' "$work/never.err"
expect never "passes apt's error on" grep -q '^E: Could not get lock /var/lib/apt/lists/lock' "$work/never.err"
expect never "installs nothing" [ "$(calls install)" = 0 ]

# Any other error is no reason to wait.
echo 'E: Unable to locate package ibus-mozc' >"$work/message-install"
run other 0 1000
expect other "fails" [ "$(cat "$work/other.rc")" != 0 ]
expect other "tries once" [ "$(calls install)" = 1 ]
expect other "passes apt's error on" grep -q '^E: Unable to locate package ibus-mozc' "$work/other.err"
expect other "waits for nothing" bash -c "! grep -q 'waits for' '$work/other.err'"

# The input method's packages come with --tests only; --missing names what is missing, asks apt nothing.
run plain 0 0
expect plain "installs no input method for the program alone" bash -c "! grep -q ibus-mozc '$work/calls'"
run tests 0 0 --tests
expect tests "installs IBus, Mozc and xdotool for the tests" grep -q 'ibus ibus-mozc xdotool' "$work/calls"
run missing 0 0 --address-master --missing
expect missing "names the address master's packages" grep -q '^mecab-ipadic mecab-ipadic-utf8 libmecab-dev' "$work/missing.out"
expect missing "asks apt nothing" [ ! -s "$work/calls" ]

[ "$failures" -eq 0 ] && echo "install-deps.sh lock tests passed"
exit $((failures > 0))
