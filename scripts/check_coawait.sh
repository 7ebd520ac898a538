#!/usr/bin/env bash
# Fails on every temporary that g++ 12 destroys at the wrong address: an aggregate (a braced
# `{a, b}` or `Type{a, b}` with no constructor) or a capturing lambda, of a type that needs
# destroying, built in a full-expression that also holds a `co_await`:
#
#     co_await askDesktopQuestion(from, {title, message, no, yes});   // corrupts the heap
#     co_await run([path] { return read(path); });                    // frees `path` twice
#     DesktopQuestion question{title, message, no, yes};              // right: a named local,
#     co_await askDesktopQuestion(from, std::move(question));         // then moved in
#
# g++ 12 (native and mingw-w64) gets this wrong at every optimisation level; a constructor call
# (`QString(…)`, `std::pair{…}`) is not affected, nor is an aggregate that holds only pointers and
# numbers. The check reads clang's syntax tree of every translation unit in the sanitizer tree's
# compile_commands.json (clang-query from Debian's clang-tools-14), so multi-line calls and
# macros are seen as the compiler sees them. Run it after the tree is built: the generated
# headers must exist. Usage: scripts/check_coawait.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
jobs=${DAZZ_JOBS:-$(nproc)}
clang_query=${DAZZ_CLANG_QUERY:-clang-query-14}
if ! command -v "$clang_query" >/dev/null; then
    echo "check_coawait: $clang_query is missing (scripts/setup.sh installs clang-tools-14)" >&2
    exit 2
fi
if [[ ! -f "$build_dir/compile_commands.json" ]]; then
    echo "check_coawait: no $build_dir/compile_commands.json; build the tree first" >&2
    exit 2
fi

root=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The temporary's parent is the node that destroys it at the end of the full-expression
# (CXXBindTemporaryExpr), directly or through `Type{…}`; the full-expression is an
# ExprWithCleanups holding a co_await that is spelled out (a coroutine's own initial and final
# suspension are not), both in the temporary's function: a lambda's body is a function of its
# own, and a statement holding a lambda is not the lambda's full-expression. A
# default argument `= {}` is built at every call, inside it.
cat >"$work/query" <<'EOF'
set traversal AsIs
set output diag
match expr(anyOf(initListExpr(), lambdaExpr()), hasParent(expr(anyOf(cxxBindTemporaryExpr(), cxxFunctionalCastExpr(hasParent(cxxBindTemporaryExpr()))))), forFunction(functionDecl().bind("function")), hasAncestor(exprWithCleanups(forFunction(equalsBoundNode("function")), hasDescendant(coawaitExpr(forFunction(equalsBoundNode("function")), unless(hasDescendant(cxxMemberCallExpr(callee(cxxMethodDecl(hasAnyName("initial_suspend", "final_suspend"))))))))).bind("expression")))
EOF

# Every translation unit of our own sources (unity batches included); moc and resource files
# hold no coroutines.
grep -o '"file": "[^"]*"' "$build_dir/compile_commands.json" | sed 's/^"file": "//; s/"$//' |
    grep -v -e '/mocs_compilation\.cpp$' -e '/qrc_[^/]*\.cpp$' -e '/cmake_pch\.hxx\.cxx$' |
    sort -u >"$work/units"

# Clang takes GCC's precompiled header beside the header named by -include for its own and
# refuses it: the units read a copy of each header, in a folder without one.
mkdir -p "$work/db"
grep -o -e '-include [^ ]*cmake_pch\.hxx' "$build_dir/compile_commands.json" | sort -u |
    while read -r _ header; do
        mkdir -p "$work/pch$(dirname "$header")"
        cp "$header" "$work/pch$header"
    done
sed "s#-include /#-include $work/pch/#g" "$build_dir/compile_commands.json" \
    >"$work/db/compile_commands.json"

# GCC's own warning options mean nothing to clang; every warning is off, and any error is
# reported: a unit clang cannot read is a unit left unchecked.
xargs -a "$work/units" -P "$jobs" -I{} sh -c '
    out="$1/$(echo "$2" | md5sum | cut -c1-16).log"
    "$3" -p "$4" -f "$1/query" --extra-arg=-Wno-everything --extra-arg=-Wno-error "$2" >"$out" 2>&1 ||
        echo "check_coawait: clang-query failed on $2" >>"$out"
' _ "$work" {} "$clang_query" "$work/db"

status=0
if grep -h -E -e '(^|: )(fatal )?error: ' -e '^check_coawait:' "$work"/*.log | sort -u >"$work/errors" &&
    [[ -s "$work/errors" ]]; then
    echo "check_coawait: clang could not read every unit, so the check is incomplete:" >&2
    head -40 "$work/errors" >&2
    status=2
fi
# Each match names the temporary ("root") and the full-expression it is built in; only our own
# code counts: a match inside a library header is that library's business.
awk '
    /^Match #/ { if (found != "") print found " " expression; found = ""; expression = "" }
    /: note: "root" binds here/ { found = $1 }
    /: note: "expression" binds here/ { expression = $1 }
    END { if (found != "") print found " " expression }
' "$work"/*.log | sed 's/: / /; s/:$//' | grep "^$root/" | sort -u >"$work/found" || true
if [[ -s "$work/found" ]]; then
    echo "check_coawait: temporaries built inside a co_await full-expression (name them first):" >&2
    while read -r place expression; do
        file=${place%%:*}
        rest=${place#*:}
        echo "  ${place#"$root"/}: $(sed -n "${rest%%:*}p" "$file" | sed 's/^ *//')" >&2
        [[ "$expression" == "$place" ]] || echo "    in the expression at ${expression#"$root"/}" >&2
    done <"$work/found"
    status=1
fi
count=$(wc -l <"$work/units")
if ((status == 0)); then
    echo "check_coawait: no temporary in a co_await full-expression ($count units read)"
fi
exit "$status"
