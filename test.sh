#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Exit code = test result.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh --tests
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"

# The search library, its writer and their tests once more under AddressSanitizer and UBSan, with
# the fuzz targets' replays (fuzz/README.md): they read files that may be damaged, and must never
# read past a buffer. Built with clang and libFuzzer's coverage, this is also the tree one fuzzes in,
# and every fuzz_<name> program is built with it, so that none stops building unseen; without a
# clang that links libFuzzer, the same tree with the default compiler, replays only.
fuzz=OFF
if echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
   clang++ -x c++ -fsanitize=fuzzer,address,undefined -o /dev/null - 2>/dev/null; then
  fuzz=ON
fi
if [ "$fuzz" = ON ]; then
  asan_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
else
  asan_options=(-DCMAKE_BUILD_TYPE=Debug)
fi
# A tree made the other way is made afresh: CMake keeps the compiler a folder was first made with.
grep -qs "^QV_FUZZ:BOOL=$fuzz\$" build-asan/CMakeCache.txt || rm -rf build-asan
cmake -S . -B build-asan -G Ninja -DQV_SANITIZE=ON -DQV_FUZZ=$fuzz "${asan_options[@]}" >/dev/null
cmake --build build-asan -j "$jobs"

# The search library, the table layer and their tests once more under ThreadSanitizer: the area
# scans run on several threads, a table's fill writes on one of its own (about a hundred files to
# compile; the tests take a minute or two).
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_TSAN=ON >/dev/null
cmake --build build-tsan -j "$jobs"

# Runs the tests of one tree. Its reports (test-reports/: GoogleTest's of every test program,
# ctest's of every test) are made afresh, so that the summary of skips at the end counts this run's
# alone.
status=0
run_tests() {
  rm -rf "$1/test-reports"
  ctest --test-dir "$1" --output-on-failure -j "$jobs" --output-junit "$PWD/$1/test-reports/ctest.xml" || status=$?
}
run_tests build
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan
TSAN_OPTIONS=halt_on_error=1 run_tests build-tsan
# What was skipped and why; the exit code stays the tests' result.
python3 scripts/skip-summary.py build build-asan build-tsan || echo "test.sh: the summary of skipped tests could not be made"
exit $status
