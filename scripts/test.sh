#!/usr/bin/env bash
# Configures, builds and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${DAZZ_BUILD_DIR:-build}
jobs=${DAZZ_JOBS:-$(nproc)}
sanitize=${DAZZ_SANITIZE:-ON}
# Batches of eight files: a clean build takes about a third less; DAZZ_UNITY=OFF compiles each
# file alone, so that an edit rebuilds one file.
unity=${DAZZ_UNITY:-ON}

# -g1 (line tables, no variables) is what the sanitizers' stack traces need; full -g costs about
# a sixth more compile time and a third more compiler memory here, and slows every link.
cmake -S . -B "$build_dir" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DDAZZ_SANITIZE="$sanitize" \
    -DDAZZ_UNITY_BUILD="$unity"
cmake --build "$build_dir" -j "$jobs"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build_dir"
# A failing test prints its name, the failed expectations and what it logged; ctest.log keeps
# this console output and Testing/Temporary/LastTest.log the full output of every test.
# ctest starts the suites that took longest in the previous run first (Testing/Temporary/
# CTestCostData.txt); in a fresh tree the widget suites go first.
status=0
ctest --output-on-failure --output-log ctest.log --no-tests=error -j "$jobs" --timeout 600 \
    || status=$?
if ((status != 0)); then
    echo "test.sh: tests failed; the log is in $build_dir/ctest.log, the output of every test" \
        "in $build_dir/Testing/Temporary/LastTest.log" >&2
fi
exit "$status"
