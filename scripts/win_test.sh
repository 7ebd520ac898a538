#!/usr/bin/env bash
# Runs the Windows test programs of the Windows tree (scripts/win_build.sh) under wine, on Qt's
# offscreen platform, with the build machine's stand-in backend on 127.0.0.1 where a test needs
# a server, and the host's run-and-close test through its real Win32 window:
#
#   scripts/win_test.sh [program...]    every *_tests.exe of build-win/bin and dazz_run_and_close,
#                                       or the named ones (e.g. models_tests)
#
# GTEST_FILTER picks cases as usual. DAZZ_JOBS: programs side by side (default: nproc). Each program's
# output goes to build-win/wine-test/<program>.log, its results to <program>.xml. Exits non-zero
# when a test fails or a program does not finish.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${DAZZ_WIN_BUILD_DIR:-build-win}
jobs=${DAZZ_JOBS:-$(nproc)}
triplet=x86_64-w64-mingw32

# one X display for the whole run: a wine server that outlives the display it started on keeps
# a desktop that can create no windows
if [[ -z "${DAZZ_WIN_TEST_DISPLAY:-}" ]]; then
    export DAZZ_WIN_TEST_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi

sdk=$(sed -n 's/^DAZZ_WIN_SDK:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
[[ -d "$sdk" ]] || {
    echo "win_test: $build_dir is not a Windows tree (scripts/win_build.sh)" >&2
    exit 2
}
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
gcc_runtime=$(dirname "$($triplet-g++-posix -print-libgcc-file-name)")

export WINEPREFIX=$PWD/$build_dir/wineprefix WINEDEBUG=-all
# A fresh prefix offers to download Mono and Gecko in dialogs that nobody answers
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPATH="$(windows_path "$PWD/$build_dir/bin");$(windows_path "$sdk/bin");$(windows_path "$gcc_runtime");$(windows_path "/usr/$triplet/lib")"
# wine hands Windows programs no QT_* variable, but WINEQT_* ones as QT_*
export WINEQT_PLUGIN_PATH=$(windows_path "$sdk/plugins")
export WINEQT_QPA_PLATFORM=offscreen
# the offscreen platform reads fonts only from Qt's font folder, which has none on Windows: the
# Linux trees' test font
export WINEQT_QPA_FONTDIR=$(windows_path /usr/share/fonts/truetype/dejavu)
trap 'timeout 10 wineserver -k >/dev/null 2>&1 || true' EXIT
source scripts/wine_prefix.sh
new_wine_prefix "$WINEPREFIX"

out=$build_dir/wine-test
mkdir -p "$out"
programs=()
if [[ $# -gt 0 ]]; then
    for name in "$@"; do
        programs+=("$build_dir/bin/${name%.exe}.exe")
    done
else
    for program in "$build_dir"/bin/*_tests.exe "$build_dir/bin/dazz_run_and_close.exe"; do
        [[ -f "$program" ]] && programs+=("$program")
    done
fi

# run_one <program>: its suites in one wine process; the backends it leaves are stopped after
run_one() {
    local program=$1 name status=0 pids
    name=$(basename "$program" .exe)
    pids=$(mktemp)
    rm -f "$out/$name.xml"
    (
        cd "$build_dir/bin"
        DAZZ_WINE_BACKEND_PIDS=$pids timeout "${DAZZ_WIN_TEST_TIMEOUT:-1800}" \
            wine "$(basename "$program")" --gtest_output="xml:$(windows_path "$PWD/../wine-test/$name.xml")"
    ) >"$out/$name.log" 2>&1 || status=$?
    local pid
    while read -r pid; do
        kill "$pid" 2>/dev/null || true
    done <"$pids"
    rm -f "$pids"
    echo "$status" >"$out/$name.status"
}

started=$SECONDS
running=0
for program in "${programs[@]}"; do
    echo "win_test: $(basename "$program")" >&2
    run_one "$program" &
    if ((++running >= jobs)); then
        wait -n || true
        ((running--)) || true
    fi
done
wait
timeout 60 wineserver -w || true

# the verdict from each program's results
status=0
python3 - "$out" "${programs[@]}" <<'EOF' || status=$?
import os, sys, xml.etree.ElementTree as ET
out, programs = sys.argv[1], sys.argv[2:]
totals = dict(tests=0, failures=0, skipped=0)
bad = 0
for program in programs:
    name = os.path.basename(program)[:-4]
    status = open(os.path.join(out, name + '.status')).read().strip()
    report = os.path.join(out, name + '.xml')
    if not os.path.exists(report):
        # a window run or a program that ended before writing its results
        verdict = 'passed' if status == '0' else f'FAILED (exit {status}, no results)'
        print(f'{name}: {verdict}')
        bad += status != '0'
        continue
    root = ET.parse(report).getroot()
    tests = int(root.get('tests', 0)) - int(root.get('disabled', 0))
    failed = [f"{s.get('name')}.{c.get('name')}" for s in root.iter('testsuite')
              for c in s.iter('testcase') if c.find('failure') is not None]
    skipped = sum(1 for c in root.iter('testcase') if c.get('result') == 'skipped')
    totals['tests'] += tests
    totals['failures'] += len(failed)
    totals['skipped'] += skipped
    line = f'{name}: {tests} tests, {len(failed)} failed, {skipped} skipped'
    if status != '0' and not failed:
        line += f' (exit {status})'
        bad += 1
    print(line)
    for case in failed:
        print(f'    FAILED {case}')
    bad += bool(failed)
print(f"total: {totals['tests']} tests, {totals['failures']} failed, {totals['skipped']} skipped")
sys.exit(1 if bad else 0)
EOF
echo "win_test: $((SECONDS - started)) s; logs in $out" >&2
exit $status
