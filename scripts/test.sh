#!/usr/bin/env bash
# Configures, builds and runs every test, in two trees: the sanitizer tree (AddressSanitizer and
# UBSan) and the optimised tree that users run (RelWithDebInfo, no sanitizer). A heap fault can
# show in one and not the other, so a change is done when both pass. Exits non-zero on any
# failure. DAZZ_TREES picks the trees: "sanitizer", "optimised", and "windows", the Windows tree
# (mingw-w64, its tests under wine; scripts/win_build.sh, scripts/win_test.sh), which builds the
# Windows SDK first when this machine has none (scripts/win_sdk.sh, once per machine). The
# Windows tree is not among the default ones yet: some of its tests still fail under wine.
set -euo pipefail
cd "$(dirname "$0")/.."

trees=${DAZZ_TREES:-"sanitizer optimised"}
jobs=${DAZZ_JOBS:-$(nproc)}
# Batches of files: a clean build takes about a third less; DAZZ_UNITY=OFF compiles each file
# alone, so that an edit rebuilds one file.
source scripts/trees.sh

# A failing test prints its name, the failed expectations and what it logged; ctest.log keeps
# this console output and Testing/Temporary/LastTest.log the full output of every test.
# ctest starts the suites that took longest in the previous run first (Testing/Temporary/
# CTestCostData.txt); in a fresh tree the widget suites go first.
run_ctest() {
    local build_dir=$1 status=0
    (cd "$build_dir" &&
        ctest --output-on-failure --output-log ctest.log --no-tests=error -j "$jobs" --timeout 600) ||
        status=$?
    if ((status != 0)); then
        echo "test.sh: tests failed in $build_dir; the log is in $build_dir/ctest.log, the output" \
            "of every test in $build_dir/Testing/Temporary/LastTest.log" >&2
    fi
    return "$status"
}

export QT_QPA_PLATFORM=offscreen
status=0
for tree in $trees; do
    case "$tree" in
    sanitizer)
        build_dir=${DAZZ_BUILD_DIR:-build}
        configure_sanitizer_tree "$build_dir"
        cmake --build "$build_dir" -j "$jobs"
        ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
            LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0} \
            UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
            run_ctest "$build_dir" || status=1
        ;;
    optimised)
        build_dir=${DAZZ_OPT_BUILD_DIR:-build-opt}
        configure_optimised_tree "$build_dir"
        cmake --build "$build_dir" -j "$jobs"
        run_ctest "$build_dir" || status=1
        ;;
    windows)
        # the build machine's tools come from the optimised tree
        DAZZ_JOBS=$jobs scripts/win_sdk.sh >/dev/null
        DAZZ_JOBS=$jobs DAZZ_OPT_BUILD_DIR=${DAZZ_OPT_BUILD_DIR:-build-opt} scripts/win_build.sh
        DAZZ_JOBS=$jobs scripts/win_test.sh || status=1
        ;;
    *)
        echo "test.sh: unknown tree '$tree' (sanitizer, optimised or windows)" >&2
        exit 2
        ;;
    esac
done
exit "$status"
