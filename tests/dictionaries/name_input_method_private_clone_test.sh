#!/bin/sh
# Root with the clone in a folder no other user may enter (root's home, a 0700 folder): the real
# input method test, which runs its program as nobody, must pass there too. The built program, the
# program folder's libraries and the runner script are put into such a folder as a clone's build
# holds them, and the runner is started from there. Only root meets this; for anyone else the test
# is skipped (77).
#   name_input_method_private_clone_test.sh RUNNER TEST_PROGRAM PROGRAM_FOLDER
set -u
runner=$1 program=$2 bin=$3

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: only root runs the test program as another user"
  exit 77
fi

clone=$(mktemp -d) || exit 1
trap 'rm -rf "$clone"' EXIT
chmod 0700 "$clone"
mkdir -p "$clone/tests/dictionaries" "$clone/build/tests-bin" "$clone/build/bin" || exit 1
cp "$runner" "$clone/tests/dictionaries/" || exit 1
cp "$program" "$clone/build/tests-bin/" || exit 1
cp "$bin"/*.so "$clone/build/bin/" || exit 1

# One test of the program is enough to see that nobody reaches it and its libraries.
output=$(cd "$clone/build" && QV_BIN_DIR="$clone/build/bin" \
  "$clone/tests/dictionaries/$(basename "$runner")" "$clone/build/tests-bin/$(basename "$program")" \
  --gtest_filter='NameInputMethod.SatouShowsTheSurnamesThenConvertsWithItsReading' 2>&1)
status=$?
printf '%s\n' "$output"
[ "$status" -eq 77 ] && exit 77
if [ "$status" -ne 0 ]; then
  echo "FAILED: the runner ended with $status from a clone in a 0700 folder"
  exit 1
fi
if ! printf '%s\n' "$output" | grep -q '\[  PASSED  \] 1 test'; then
  echo "FAILED: the test program did not run its test from a clone in a 0700 folder"
  exit 1
fi
exit 0
