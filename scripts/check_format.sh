#!/usr/bin/env bash
# Checks every C++ file of the tree against .clang-format with Debian's clang-format 14 and
# exits non-zero, naming each file and line, when one is not formatted. --fix formats them.
# Other clang-format versions format some constructs differently, so only 14 is accepted.
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=${DAZZ_CLANG_FORMAT:-clang-format-14}
if ! command -v "$clang_format" >/dev/null; then
    echo "check_format: $clang_format is missing (scripts/setup.sh installs it)" >&2
    exit 2
fi

mode=(--dry-run --Werror)
if [[ "${1:-}" == --fix ]]; then
    mode=(-i)
fi

# tracked files and new ones not yet added; the build folders are ignored by git
mapfile -d '' files < <(git ls-files -z --cached --others --exclude-standard -- \
    '*.cpp' '*.h' '*.hpp' '*.cc' '*.cxx' '*.hxx')
existing=()
for f in "${files[@]}"; do
    [[ -f "$f" ]] && existing+=("$f")
done
if ((${#existing[@]} == 0)); then
    echo "check_format: no C++ files found" >&2
    exit 2
fi

status=0
printf '%s\0' "${existing[@]}" \
    | xargs -0 -n 16 -P "$(nproc)" "$clang_format" --style=file "${mode[@]}" || status=$?
if ((status != 0)); then
    echo "check_format: files above are not formatted; run scripts/check_format.sh --fix" >&2
    exit 1
fi
echo "check_format: ${#existing[@]} files formatted as .clang-format asks"
