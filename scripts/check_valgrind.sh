#!/usr/bin/env bash
# Runs test programs of the optimised tree under valgrind memcheck, one process per GoogleTest
# suite, side by side, and fails on any invalid read, write or free. The sanitizer tree misses
# faults that only the optimiser's code shows (an aggregate destroyed at the wrong address by
# g++ 12 passed there and broke the heap here), so this is the second opinion.
#
#   scripts/check_valgrind.sh                  the programs below, every suite (slow: an hour or
#                                              more of processor time)
#   scripts/check_valgrind.sh --ci             the suites .ci/run checks, inside its budget
#   scripts/check_valgrind.sh prog[:Suite*]... those programs, or those suites of them
#
# Uninitialised values are not reported: Qt and fontconfig raise them in code we do not own,
# and what this check is for (a heap written through a dangling pointer) is an invalid access.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${DAZZ_OPT_BUILD_DIR:-build-opt}
jobs=${DAZZ_JOBS:-$(nproc)}

all=(desktop_tests settings_pages_tests editor_pages_tests stats_pages_tests services_tests
    blocs_tests mobile_tests)
# where the optimised build's heap faults were, and the screens around them
ci=("desktop_tests:TimerCommandsTest*:LeftoversTest*:DesktopEditorTest*:TimeLogPaneTest*"
    "settings_pages_tests:ExportPageTest*"
    "services_tests:ShopAddressPolicyTest*")

targets=("${all[@]}")
if [[ "${1:-}" == --ci ]]; then
    targets=("${ci[@]}")
    shift
fi
if (($# > 0)); then
    targets=("$@")
fi

if ! command -v valgrind >/dev/null; then
    echo "check_valgrind: valgrind is missing (scripts/setup.sh installs it)" >&2
    exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# one line per suite: program and filter
for target in "${targets[@]}"; do
    program=${target%%:*}
    filter='*'
    [[ "$target" == *:* ]] && filter=${target#*:}
    binary="$build_dir/bin/$program"
    if [[ ! -x "$binary" ]]; then
        echo "check_valgrind: $binary is missing; build the optimised tree first" \
            "(DAZZ_TREES=optimised scripts/test.sh)" >&2
        exit 2
    fi
    QT_QPA_PLATFORM=offscreen "$binary" --gtest_list_tests --gtest_filter="$filter" 2>/dev/null |
        awk -v p="$program" '/^[^ ]/ { sub(/\.$/, ""); print p, $1 }'
done >"$work/suites"

count=$(wc -l <"$work/suites")
echo "check_valgrind: $count suites under memcheck, $jobs at a time"
export QT_QPA_PLATFORM=offscreen
# each line's program and suite come after the fixed arguments: $3 and $4
xargs -a "$work/suites" -P "$jobs" -L 1 sh -c '
    log="$1/$3.$4.log"
    valgrind --tool=memcheck --error-exitcode=99 --undef-value-errors=no --leak-check=no \
        --num-callers=30 --log-file="$log.vg" "$2/bin/$3" --gtest_filter="$4.*" >"$log" 2>&1 ||
        echo "$3 $4 exit $?" >>"$1/failed"
' _ "$work" "$build_dir" || true
if [[ -s "$work/failed" ]]; then
    echo "check_valgrind: failed:" >&2
    while read -r program suite rest; do
        echo "== $program $suite ($rest)" >&2
        grep -E -A25 'Invalid (read|write|free)|Mismatched free|Source and destination overlap' \
            "$work/$program.$suite.log.vg" | head -60 >&2 || true
        tail -20 "$work/$program.$suite.log" >&2
    done <"$work/failed"
    exit 1
fi
echo "check_valgrind: no invalid access in $count suites"
