#!/usr/bin/env bash
# Builds a Release tree and runs every benchmark (or those named as arguments).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DDAZZ_BUILD_TESTS=OFF
cmake --build build-release -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
for bench in build-release/bin/*_bench; do
    name=$(basename "$bench" _bench)
    if (($#)) && [[ ! " $* " =~ " $name " ]]; then continue; fi
    "$bench"
done
