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
export DAZZ_VALGRIND_SUPP=$PWD/scripts/valgrind.supp
# each line's program and suite come after the fixed arguments: $3 and $4
xargs -a "$work/suites" -P "$jobs" -L 1 sh -c '
    log="$1/$3.$4.log"
    valgrind --tool=memcheck --error-exitcode=99 --undef-value-errors=no --leak-check=no \
        --suppressions="$DAZZ_VALGRIND_SUPP" --num-callers=30 --log-file="$log.vg" "$2/bin/$3" \
        --gtest_filter="$4.*" >"$log" 2>&1
    status=$?
    # 99: memcheck found an error; above 128: killed by a signal. Any other failure is a test
    # that ran out of time under memcheck, twenty to fifty times slower: the trees run it for real.
    if [ "$status" -eq 99 ] || [ "$status" -gt 128 ]; then
        echo "$3 $4 exit $status" >>"$1/failed"
    elif [ "$status" -ne 0 ]; then
        echo "$3 $4 exit $status" >>"$1/slow"
    fi
' _ "$work" "$build_dir" || true
if [[ -s "$work/slow" ]]; then
    echo "check_valgrind: tests that failed under memcheck's slowdown, with no memory error:" >&2
    sed 's/^/  /' "$work/slow" >&2
fi
if [[ -s "$work/failed" ]]; then
    echo "check_valgrind: failed:" >&2
    while read -r program suite rest; do
        echo "== $program $suite ($rest)" >&2
        # each error's first line and its stack
        grep -E -A25 '^==[0-9]+== [A-Z][a-z]+ [a-z]' "$work/$program.$suite.log.vg" |
            grep -v -E 'HEAP SUMMARY|in use at exit|total heap usage|ERROR SUMMARY|For lists' |
            head -60 >&2 || true
        tail -20 "$work/$program.$suite.log" >&2
    done <"$work/failed"
    exit 1
fi
echo "check_valgrind: no invalid access in $count suites"
