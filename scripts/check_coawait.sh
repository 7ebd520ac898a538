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
    sort -u >"$work/units.all"

# A unit read clean is not read again while nothing it reads changes: its result is kept under
# the cache folder (shared by the checkouts of this machine), keyed by the query, clang-query's
# version, the unit's command with the checkout's folder taken out, and the name and content of
# every file the compiler read for it (ninja's record of the unit's dependencies; the
# precompiled header's own headers are among them). A unit with a finding is read every time.
cache=${DAZZ_COAWAIT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/dazzloom/coawait}
mkdir -p "$cache"
find "$cache" -type f -mtime +30 -delete 2>/dev/null || true
awk -v root="$root" '
    /"command":/ {
        command = $0; sub(/^ *"command": "/, "", command); sub(/",? *$/, "", command)
        object = ""; if (match(command, / -o [^ ]+/)) object = substr(command, RSTART + 4, RLENGTH - 4)
        gsub(root, "@", command)
    }
    /"file":/ { file = $0; sub(/^ *"file": "/, "", file); sub(/",? *$/, "", file)
                print file "\t" object "\t" command }
' "$build_dir/compile_commands.json" | sort -u >"$work/objects"
awk -F '\t' 'NR == FNR { keep[$1] = 1; next } ($1 in keep) && $2 != "" { print $2 }' \
    "$work/units.all" "$work/objects" | xargs -r ninja -C "$build_dir" -t deps >"$work/deps"
(cd "$build_dir" && awk '/^[^ ]/ { next } { sub(/^ +/, ""); if ($0 !~ /\.gch$/) print }' "$work/deps" |
    sort -u | xargs -r -d '\n' sha256sum 2>/dev/null) >"$work/hashes" || true
{
    sha256sum <"$work/query"
    "$clang_query" --version
} >"$work/salt"
mkdir -p "$work/keys"
awk -F '\t' -v root="$root" -v keys="$work/keys" -v salt="$work/salt" '
    FILENAME == ARGV[1] { hash[substr($0, 67)] = substr($0, 1, 64); next }
    FILENAME == ARGV[2] { unit_of[$2] = $1; command_of[$2] = $3; next }
    /^[^ ]/ { object = $0; sub(/: #deps.*/, "", object); n++; out = keys "/" n
              print unit_of[object] > (out ".unit"); close(out ".unit")
              while ((getline line < salt) > 0) print line > out; close(salt)
              print command_of[object] > out; next }
    { dep = $0; sub(/^ +/, "", dep); if (dep ~ /\.gch$/) next
      shown = dep; if (index(shown, root "/") == 1) shown = "@" substr(shown, length(root) + 1)
      print shown " " hash[dep] > out }
' "$work/hashes" "$work/objects" "$work/deps"
for unit_file in "$work"/keys/*.unit; do
    [[ -e "$unit_file" ]] || continue
    echo "$(sha256sum <"${unit_file%.unit}" | cut -c1-64) $(<"$unit_file")"
done >"$work/unit_keys"
# Only a unit that reads a file of ours spelling `co_await` can hold a match: the temporary
# must be in our code and in the same function as the co_await (a library's coroutine templates
# are the library's business, and a macro would spell it where it is defined).
(cd "$build_dir" && awk '/^[^ ]/ { next } { sub(/^ +/, ""); print }' "$work/deps" | sort -u |
    grep -v -e '^/usr/' -e '\.gch$' | xargs -r -d '\n' grep -l -F co_await 2>/dev/null) \
    >"$work/coroutine_files" || true
awk -v keys="$work/keys" '
    FILENAME == ARGV[1] { coroutine[$0] = 1; next }
    /^[^ ]/ { n++; next }
    { dep = $0; sub(/^ +/, "", dep); if (dep in coroutine) reads[n] = 1 }
    END { for (i = 1; i <= n; i++) if (!(i in reads)) print keys "/" i ".unit" }
' "$work/coroutine_files" "$work/deps" | xargs -r cat >"$work/without_coroutines"
: >"$work/units"
kept=0 plain=0
while read -r key unit; do
    [[ -n "$unit" ]] || continue
    if [[ -e "$cache/$key" ]]; then
        touch "$cache/$key"
        ((++kept))
    elif grep -qxF "$unit" "$work/without_coroutines"; then
        ((++plain))
    else
        echo "$unit" >>"$work/units"
    fi
done <"$work/unit_keys"
# a unit that ninja has no record of is always read
awk 'NR == FNR { seen[$2] = 1; next } !($1 in seen)' "$work/unit_keys" "$work/units.all" \
    >>"$work/units"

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
count=$(wc -l <"$work/units.all")
read_now=$(wc -l <"$work/units")
# each unit read now without an error or a match is kept as clean
while read -r key unit; do
    log="$work/$(echo "$unit" | md5sum | cut -c1-16).log"
    if [[ -f "$log" ]] && ! grep -q -E -e '(^|: )(fatal )?error: ' -e '^check_coawait:' \
        -e '^Match #' "$log"; then
        touch "$cache/$key"
    fi
done <"$work/unit_keys"
if ((status == 0)); then
    echo "check_coawait: no temporary in a co_await full-expression ($count units: $read_now" \
        "read now, $plain without a co_await, $kept unchanged since a clean reading)"
fi
exit "$status"
