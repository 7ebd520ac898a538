#!/usr/bin/env bash
# Builds the app (a Release-like tree without sanitizers) when needed, starts the stand-in
# backend on a free loopback port with its data under the user's data folder, then runs
# dazz_loom against it. The backend stops when the app exits.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${DAZZ_RUN_BUILD_DIR:-build-run}
jobs=${DAZZ_JOBS:-$(nproc)}
data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/DazzLoom/backend"

# configured every time: an area that gained its CMakeLists.txt (the backend) is picked up
echo "run.sh: configuring $build_dir" >&2
cmake -S . -B "$build_dir" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDAZZ_SANITIZE=OFF \
    -DDAZZ_BUILD_TESTS=OFF \
    -DDAZZ_BUILD_BENCH=OFF >/dev/null
targets=(dazz_loom)
if [[ -f backend/CMakeLists.txt ]]; then
    targets+=(dazz_backend)
fi
# only the host, the module it loads and the backend: no tests, no benchmarks. The first build
# compiles a few hundred files; ninja's counter shows how far it is.
echo "run.sh: building ${targets[*]} and the module app with $jobs jobs" >&2
NINJA_STATUS=${NINJA_STATUS:-"[%f/%t %p] "} cmake --build "$build_dir" -j "$jobs" --target "${targets[@]}"

backend="$build_dir/bin/dazz_backend"
app_pid=""
backend_pid=""
drain_pid=""
work_dir=$(mktemp -d)

stop_backend() {
    if [[ -n "$app_pid" ]]; then
        kill -TERM "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    if [[ -n "$backend_pid" ]]; then
        kill -TERM "$backend_pid" 2>/dev/null || true
        wait "$backend_pid" 2>/dev/null || true
    fi
    if [[ -n "$drain_pid" ]]; then
        wait "$drain_pid" 2>/dev/null || true
    fi
    rm -rf "$work_dir"
}
trap stop_backend EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [[ -x "$backend" ]]; then
    mkdir -p "$data_dir"
    mkfifo "$work_dir/backend.out"
    "$backend" --port 0 --data "$data_dir" --allow-all-desktop >"$work_dir/backend.out" &
    backend_pid=$!
    exec 3<"$work_dir/backend.out"
    first_line=""
    if ! read -r -t 30 first_line <&3; then
        echo "run.sh: the backend did not say where it listens" >&2
        exit 1
    fi
    # the rest of what the backend prints goes to the terminal; the pipe must not fill up
    cat <&3 >&2 &
    drain_pid=$!
    exec 3<&-
    if [[ ! $first_line =~ ^listening\ on\ http://127\.0\.0\.1:([0-9]+)$ ]]; then
        echo "run.sh: unexpected first line from the backend: $first_line" >&2
        exit 1
    fi
    export DAZZ_BACKEND_URL="http://127.0.0.1:${BASH_REMATCH[1]}"
    echo "run.sh: backend at $DAZZ_BACKEND_URL, data in $data_dir" >&2
else
    echo "run.sh: warning: $backend is not built; the app runs without a backend" >&2
fi

# in the background, so that a signal to this script reaches the trap at once
"$build_dir/bin/dazz_loom" "$@" &
app_pid=$!
status=0
wait "$app_pid" || status=$?
app_pid=""
exit "$status"
