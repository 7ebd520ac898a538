#!/usr/bin/env bash
# Builds the app (the optimised tree of scripts/test.sh, without sanitizers) when needed, starts the stand-in
# backend on a free loopback port with its data under the user's data folder, then runs
# dazz_loom against it. The backend stops when the app exits.
#
# --installed <old version> [--policy <urgency>] runs an installed copy instead: the build is
# copied to a temporary install folder marked as that version, the same build is offered at
# the stand-in's update feed as the newer version, and with --policy the stand-in's update
# policy answers that urgency until the installed copy exits. The backend then keeps running,
# for the updated program that restarts, until Ctrl-C.
#
# --mobile runs the phone-size preview of the mobile layout (dazz_mobile_preview, never
# shipped) against the same backend and the same local data instead of dazz_loom.
#
# --windows runs the Windows program under wine instead (the install folder of
# scripts/win_build.sh --product, built when missing), against the same Linux backend; its
# user folders are in the wine prefix $XDG_DATA_HOME/DazzLoom/wineprefix. It goes with
# --installed too: the install folder is then the installed copy and the package.
set -euo pipefail
cd "$(dirname "$0")/.."

installed_version=""
policy=""
mobile=""
windows=""
app_args=()
while [[ $# -gt 0 ]]; do
    case "$1" in
    --installed)
        installed_version=${2:?"--installed needs a version, e.g. 1.9.0+1"}
        shift 2
        ;;
    --policy)
        policy=${2:?"--policy needs none, recommended or required"}
        shift 2
        ;;
    --mobile)
        mobile=1
        shift
        ;;
    --windows)
        windows=1
        shift
        ;;
    *)
        app_args+=("$1")
        shift
        ;;
    esac
done
if [[ -n "$mobile" && -n "$installed_version" ]]; then
    echo "run.sh: --mobile runs the build's preview; it does not go with --installed" >&2
    exit 2
fi
if [[ -n "$mobile" && -n "$windows" ]]; then
    echo "run.sh: --mobile is the Linux preview; it does not go with --windows" >&2
    exit 2
fi
if [[ -n "$policy" && -z "$installed_version" ]]; then
    echo "run.sh: --policy goes with --installed" >&2
    exit 2
fi

# the optimised tree of scripts/test.sh: a test run and an app run share it
build_dir=${DAZZ_RUN_BUILD_DIR:-${DAZZ_OPT_BUILD_DIR:-build-opt}}
jobs=${DAZZ_JOBS:-$(nproc)}
data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/DazzLoom/backend"

# configured every time: an area that gained its CMakeLists.txt (the backend) is picked up
echo "run.sh: configuring $build_dir" >&2
source scripts/trees.sh
configure_optimised_tree "$build_dir" >/dev/null
targets=(dazz_loom)
if [[ -n "$mobile" ]]; then
    targets=(dazz_mobile_preview)
fi
if [[ -n "$windows" ]]; then
    targets=()
fi
if [[ -f backend/CMakeLists.txt ]]; then
    targets+=(dazz_backend)
fi
# only the host, the module it loads and the backend: no tests, no benchmarks. The first build
# compiles a few hundred files; ninja's counter shows how far it is.
echo "run.sh: building ${targets[*]} with $jobs jobs" >&2
NINJA_STATUS=${NINJA_STATUS:-"[%f/%t %p] "} cmake --build "$build_dir" -j "$jobs" --target "${targets[@]}"

# the Windows program: the install folder as a user's, and wine set up to run it
layout_dir="$build_dir/bin"
if [[ -n "$windows" ]]; then
    win_build_dir=${DAZZ_WIN_BUILD_DIR:-build-win}
    layout_dir="$win_build_dir/install/DazzLoom"
    if [[ ! -f "$layout_dir/dazz_loom.exe" ]]; then
        echo "run.sh: building the Windows program (scripts/win_build.sh --product)" >&2
        DAZZ_JOBS=$jobs DAZZ_OPT_BUILD_DIR=$build_dir scripts/win_build.sh --product
    fi
    export WINEPREFIX=${WINEPREFIX:-"${XDG_DATA_HOME:-$HOME/.local/share}/DazzLoom/wineprefix"}
    export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
    export WINEDEBUG=${WINEDEBUG:--all}
    source scripts/wine_prefix.sh
    new_wine_prefix "$WINEPREFIX"
fi
backend="$build_dir/bin/dazz_backend"
app_pid=""
backend_pid=""
drain_pid=""
work_dir=$(mktemp -d)
feed_dir="$data_dir/desktop-updates/windows"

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
    if [[ -n "$installed_version" ]]; then
        # a later plain run must not meet this run's release or policy
        rm -f "$feed_dir/manifest.json" "$feed_dir/policy.json" "$feed_dir"/dazzloom-*.zip
    fi
    rm -rf "$work_dir"
}
trap stop_backend EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [[ -x "$backend" ]]; then
    mkdir -p "$data_dir"
    # the port of the last run when it is free: stored photo addresses name it
    port=0
    if [[ -f "$data_dir/port" ]]; then
        port=$(cat "$data_dir/port")
        if [[ ! $port =~ ^[0-9]+$ ]] || (exec 9<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            port=0
        fi
    fi
    mkfifo "$work_dir/backend.out"
    "$backend" --port "$port" --data "$data_dir" --allow-all-desktop >"$work_dir/backend.out" &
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
    echo "${BASH_REMATCH[1]}" >"$data_dir/port"
    echo "run.sh: backend at $DAZZ_BACKEND_URL, data in $data_dir" >&2
else
    echo "run.sh: warning: $backend is not built; the app runs without a backend" >&2
fi

program="$build_dir/bin/dazz_loom"
if [[ -n "$mobile" ]]; then
    program="$build_dir/bin/dazz_mobile_preview"
fi
if [[ -n "$windows" ]]; then
    program="$layout_dir/dazz_loom.exe"
fi
if [[ -n "$installed_version" ]]; then
    build_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
    build_number=$(sed -n 's/^DAZZ_BUILD_NUMBER:STRING=//p' "$build_dir/CMakeCache.txt")
    new_version="$build_version+$build_number"
    if [[ "$installed_version" == "$new_version" ]]; then
        echo "run.sh: --installed needs a version older than the build's $new_version" >&2
        exit 2
    fi
    # the package: the build as the newer version
    package_dir="$work_dir/package"
    mkdir -p "$package_dir"
    cp -a "$layout_dir/." "$package_dir/"
    # development tools, never shipped
    rm -f "$package_dir/dazz_backend" "$package_dir/dazz_mobile_preview"
    printf '{"version": "%s"}\n' "$new_version" >"$package_dir/dazz-install.json"
    mkdir -p "$feed_dir"
    package="dazzloom-$new_version.zip"
    (cd "$package_dir" && shopt -s dotglob && cmake -E tar cf "$feed_dir/$package" --format=zip -- *)
    printf '{"version": "%s", "package": "%s"}\n' "$new_version" "$package" \
        >"$feed_dir/manifest.json"
    if [[ -n "$policy" ]]; then
        printf '{"default": "%s"}\n' "$policy" >"$feed_dir/policy.json"
    else
        rm -f "$feed_dir/policy.json"
    fi
    # the installed copy, as the installer would leave it
    install_dir="$work_dir/install/DazzLoom"
    mkdir -p "$install_dir"
    cp -a "$package_dir/." "$install_dir/"
    printf '{"version": "%s"}\n' "$installed_version" >"$install_dir/dazz-install.json"
    program="$install_dir/$(basename "$program")"
    echo "run.sh: installed $installed_version in $install_dir; the feed offers $new_version" >&2
fi

launcher=()
if [[ -n "$windows" ]]; then
    launcher=(wine)
    if [[ -z "${DISPLAY:-}" ]]; then
        echo "run.sh: no X display; the Windows program runs on a virtual one" >&2
        launcher=(xvfb-run -a wine)
    fi
fi
# in the background, so that a signal to this script reaches the trap at once
"${launcher[@]}" "$program" "${app_args[@]}" &
app_pid=$!
status=0
wait "$app_pid" || status=$?
app_pid=""
if [[ -n "$installed_version" && -n "$backend_pid" ]]; then
    echo "run.sh: the installed copy exited ($status); an update may start it again." >&2
    # old and new are one build reporting one version: the policy was meant for the old one
    rm -f "$feed_dir/policy.json"
    echo "run.sh: the backend keeps running; press Ctrl-C to stop it." >&2
    wait "$backend_pid" || true
fi
exit "$status"
