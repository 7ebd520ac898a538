#!/usr/bin/env bash
# Builds the application module in an optimised Release tree without tests or benchmarks: some
# warnings (array bounds, overflows, uninitialised values) come only from the optimiser, and
# -Werror must hold there too. The sanitizer tree of scripts/test.sh is built at -O1 only.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${DAZZ_RELEASE_BUILD_DIR:-build-release-check}
jobs=${DAZZ_JOBS:-$(nproc)}

cmake -S . -B "$build_dir" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release \
    -DDAZZ_SANITIZE=OFF \
    -DDAZZ_BUILD_TESTS=OFF \
    -DDAZZ_BUILD_BENCH=OFF \
    -DDAZZ_UNITY_BUILD="${DAZZ_UNITY:-ON}" >/dev/null
cmake --build "$build_dir" -j "$jobs" --target app
echo "check_release: the module builds warning-free in a Release tree"
