#!/usr/bin/env bash
# Compiles the host's Win32 sources against the real Windows headers with mingw-w64, compiles
# the resource file, and runs a Qt-free Windows test program of the host under wine.
# DAZZ_WIN32_RUN=0 builds the test program without running it.
set -euo pipefail
cd "$(dirname "$0")/.."

cxx=x86_64-w64-mingw32-g++-posix
out=${DAZZ_WIN32_BUILD_DIR:-build-win32}
mkdir -p "$out"
out=$(cd "$out" && pwd)
# header-only libraries the Windows code shares, without the rest of the Linux headers
mkdir -p "$out/include"
ln -sfn /usr/include/nlohmann "$out/include/nlohmann"
# the bounded JSON parser the update framework reads the feed with and the paths' UTF-8 form
# (header-only for this check)
mkdir -p "$out/include/utils"
for header in bounded_json.h utf8_path.h; do
    ln -sfn "$PWD/app/utils/$header" "$out/include/utils/$header"
done
# libzip's header, for the syntax checks of the update helper's unpacking
mkdir -p "$out/include/zip"
ln -sfn /usr/include/zip.h "$out/include/zip/zip.h"
ln -sfn /usr/include/zipconf.h "$out/include/zip/zipconf.h"
flags=(-std=c++20 -DNOMINMAX -DUNICODE -D_UNICODE -Wall -Wextra -Werror
    -Irunner -Irunner/include -Iengine/include -Iplugins/updater -Iplugins/crash -Iplugins/http
    -isystem "$out/include")

# Each check is a few seconds of one core; they run side by side.
jobs=${DAZZ_JOBS:-$(nproc)}
host_sources=(runner/win32_window.cpp runner/engine_window.cpp runner/runner_main.cpp
    runner/utils.cpp runner/ui_task_queue.cpp runner/updater_channel.cpp
    runner/crash_reporting.cpp runner/plugin_registrant.cpp runner/host_plugins.cpp
    runner/update_manager_factory.cpp
    plugins/updater/file_sha256_win.cpp plugins/updater/update_helper.cpp
    plugins/updater/update_helper_win.cpp plugins/updater/update_start_hook_win.cpp
    plugins/updater/update_manager.cpp plugins/updater/update_manager_win.cpp
    plugins/crash/crash_handler_win.cpp plugins/crash/native_crash_reporter.cpp
    plugins/http/win_http_win.cpp)
# the update helper's unpacking, against libzip's header
zip_sources=(plugins/updater/update_install.cpp)
# the module's platform sources: the collection export's (the ZIP writer on libzip is
# Linux-only here), the clock format's and the system colour scheme's
module_sources=(app/services/collection_export/free_disk_space_win.cpp
    app/services/collection_export/keep_awake_win.cpp
    app/services/collection_export/part_file_writer_win.cpp
    app/widgets/time_entry/clock_format_win.cpp
    app/styles/color_scheme_source_win.cpp
    app/services/canvas_sizes/free_cores_win.cpp)
# syntax_checks <extra flag or ""> <source>...: at most $jobs compilers at a time
syntax_checks() {
    local extra=$1 running=0 failed=0 source
    shift
    for source in "$@"; do
        echo "mingw: $source"
        "$cxx" "${flags[@]}" ${extra:+"$extra"} -fsyntax-only "$source" &
        if ((++running >= jobs)); then
            wait -n || failed=1
            ((running--)) || true
        fi
    done
    while ((running > 0)); do
        wait -n || failed=1
        ((running--)) || true
    done
    return "$failed"
}
if ! syntax_checks "" "${host_sources[@]}" || ! syntax_checks -Iapp "${module_sources[@]}" ||
    ! syntax_checks "-isystem$out/include/zip" "${zip_sources[@]}"; then
    echo "check_win32: a Windows source does not compile (above)" >&2
    exit 1
fi

x86_64-w64-mingw32-windres runner/resources/dazz_loom.rc -O coff -o "$out/dazz_loom.res"

"$cxx" "${flags[@]}" -static -o "$out/win32_host_check.exe" tests/runner/win32_host_check.cpp \
    runner/win32_window.cpp runner/utils.cpp runner/ui_task_queue.cpp \
    -ldwmapi -lole32 -lshell32 -ladvapi32 -luuid
# The update helper unpacks with libzip: linked against the Windows SDK's (scripts/win_sdk.sh)
# when it is built, otherwise only compiled above.
helper=""
if sdk=$(scripts/win_sdk.sh --print-prefix 2>/dev/null) && [[ -f "$sdk/include/zip.h" ]]; then
    helper="$out/dazz_update_helper.exe"
    "$cxx" "${flags[@]}" -isystem "$sdk/include" -static -municode -mwindows -o "$helper" \
        plugins/updater/update_helper_win.cpp plugins/updater/update_helper.cpp \
        plugins/updater/update_install.cpp plugins/updater/file_sha256_win.cpp \
        "$sdk/lib/libzip.dll.a" -lbcrypt -lshell32
    cp "$sdk/bin/libzip.dll" "$out/"
else
    echo "check_win32: no Windows SDK built (scripts/win_sdk.sh): the update helper is not linked"
fi

if [[ "${DAZZ_WIN32_RUN:-1}" == 0 ]]; then
    echo "check_win32: the Windows test program was built, not run"
    exit 0
fi
export WINEDEBUG=-all WINEPREFIX="$out/wineprefix"
# A fresh prefix offers to download Mono and Gecko in dialogs that nobody answers under Xvfb;
# the test programs need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Each step gets its own X display and waits for the wine server to end: a server left from
# a step with no (or another, closed) display keeps a desktop that can create no windows,
# and the test program's window then fails.
in_wine() {
    local limit=$1
    shift
    local status=0
    timeout "$limit" xvfb-run -a "$@" || status=$?
    timeout 30 wineserver -w || timeout 10 wineserver -k || true
    return "$status"
}
trap 'timeout 10 wineserver -k >/dev/null 2>&1 || true' EXIT
source scripts/wine_prefix.sh
new_wine_prefix "$WINEPREFIX"
echo "check_win32: running the Windows test program under wine"
in_wine 120 wine "$out/win32_host_check.exe" first "two words"
if [[ -n "$helper" ]]; then
    status=0
    in_wine 60 wine "$helper" --wait-pid 0 || status=$?
    if [[ $status != 2 ]]; then
        echo "check_win32: the update helper answered a bad command line with $status, not 2" >&2
        exit 1
    fi
    echo "check_win32: the update helper refuses a bad command line"
fi
