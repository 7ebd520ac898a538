#!/usr/bin/env bash
# Builds DazzLoom for 64-bit Windows with mingw-w64 against the Windows SDK of
# scripts/win_sdk.sh, lays out the install folder as a user installs it and as the updater
# unpacks it, checks that nothing it imports is missing from it, and zips it.
#
#   scripts/win_build.sh                the whole Windows tree (the product and the test
#                                       programs), then the install folder and its ZIP
#   scripts/win_build.sh --product      only the product, then the install folder and its ZIP
#   scripts/win_build.sh <target>...    only those targets
#
# The Windows tree is build-win (DAZZ_WIN_BUILD_DIR): RelWithDebInfo at -O2 -g1 with -Werror
# and the batches of files of the Linux trees. The build machine's text generator and stand-in
# backend (which the Windows tests start under wine) come from the optimised Linux tree
# build-opt (DAZZ_OPT_BUILD_DIR). DAZZ_JOBS: parallel jobs (default: nproc); DAZZ_WIN_SDK: the SDK
# prefix (default: scripts/win_sdk.sh --print-prefix). The install folder is
# build-win/install/DazzLoom and the archive build-win/DazzLoom-<version>-windows-x64.zip.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${DAZZ_JOBS:-$(nproc)}
build_dir=${DAZZ_WIN_BUILD_DIR:-build-win}
host_dir=${DAZZ_OPT_BUILD_DIR:-build-opt}
triplet=x86_64-w64-mingw32

say() { echo "win_build: $*" >&2; }
die() {
    say "$*"
    exit 1
}

sdk=${DAZZ_WIN_SDK:-}
if [[ -z "$sdk" ]]; then
    sdk=$(scripts/win_sdk.sh --print-prefix) ||
        die "the Windows SDK is not built; scripts/win_sdk.sh builds it (an hour or more)"
fi
[[ -d "$sdk/lib/cmake/Qt6" ]] || die "no Windows Qt in $sdk"

# the build machine's tools, from the optimised Linux tree
source scripts/trees.sh
if [[ ! -f "$host_dir/build.ninja" ]]; then
    configure_optimised_tree "$host_dir" >/dev/null
fi
say "building the build machine's tools in $host_dir"
cmake --build "$host_dir" -j "$jobs" --target dazz_l10n_gen dazz_backend >/dev/null

say "configuring $build_dir"
cmake -S . -B "$build_dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-toolchain.cmake" \
    -DDAZZ_WIN_SDK="$sdk" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DDAZZ_UNITY_BUILD="${DAZZ_UNITY:-ON}" \
    -DDAZZ_HOST_L10N_GEN="$PWD/$host_dir/tools/dazz_l10n_gen" \
    -DDAZZ_HOST_BACKEND="$PWD/$host_dir/bin/dazz_backend" >/dev/null
say "building $build_dir with $jobs jobs"
started=$SECONDS
targets=()
if [[ "${1:-}" == --product ]]; then
    targets=(dazz_loom dazz_update_helper app dazz_assets)
elif [[ $# -gt 0 ]]; then
    targets=("$@")
fi
NINJA_STATUS=${NINJA_STATUS:-"[%f/%t %p] "} cmake --build "$build_dir" -j "$jobs" \
    ${targets[0]:+--target "${targets[@]}"}
say "built in $((SECONDS - started)) s"
if [[ $# -gt 0 && "$1" != --product ]]; then
    exit 0
fi

# ---- the install folder -------------------------------------------------------------------
bin=$build_dir/bin
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
build_number=$(sed -n 's/^DAZZ_BUILD_NUMBER:STRING=//p' "$build_dir/CMakeCache.txt")
install=$build_dir/install/DazzLoom
rm -rf "$install"
mkdir -p "$install/data"
cp "$bin/dazz_loom.exe" "$bin/dazz_update_helper.exe" "$install/"
cp "$bin/data/app.dll" "$install/data/"
cp -r "$bin/data/kestrel_assets" "$install/data/"
# what the update framework reads to tell an installed program from a build tree
printf '{"version": "%s+%s"}\n' "$version" "$build_number" >"$install/dazz-install.json"

# Qt's plugins the program loads: the Windows platform, the picture formats, the native style
# and TLS through Windows' own Schannel
for plugin in platforms/qwindows.dll imageformats/qjpeg.dll imageformats/qgif.dll \
    imageformats/qico.dll styles/qwindowsvistastyle.dll tls/qschannelbackend.dll; do
    if [[ -f "$sdk/plugins/$plugin" ]]; then
        mkdir -p "$install/$(dirname "$plugin")"
        cp "$sdk/plugins/$plugin" "$install/$plugin"
    else
        say "note: the SDK has no $plugin"
    fi
done

# Qt's own texts (the buttons of its dialogs) in the app's languages, and where Qt finds them
# and its plugins: beside the program, not in the SDK's folders
mkdir -p "$install/translations"
cp "$sdk"/translations/qtbase_*.qm "$install/translations/"
printf '[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n' >"$install/qt.conf"

# Every DLL the program's files import, found in the build, the SDK or mingw-w64's runtime;
# Windows' own DLLs stay behind. Anything else is a fault of the build.
gcc_runtime=$(dirname "$($triplet-g++-posix -print-libgcc-file-name)")
search=("$bin" "$sdk/bin" "$gcc_runtime" "/usr/$triplet/lib")
system_list=(advapi32 authz bcrypt comctl32 comdlg32 crypt32 d3d11 d3d9 dwmapi dwrite dxgi gdi32
    imm32 iphlpapi kernel32 msvcrt ncrypt netapi32 ntdll ole32 oleaut32 rpcrt4 secur32 setupapi
    shcore shell32 shlwapi user32 userenv uxtheme version winhttp winmm ws2_32 wtsapi32 dnsapi
    mpr winspool)
system_dlls=" ${system_list[*]} "
imports() { $triplet-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
find_dll() {
    local name=$1 dir found
    for dir in "${search[@]}"; do
        found=$(find "$dir" -maxdepth 1 -iname "$name" -print -quit 2>/dev/null)
        if [[ -n "$found" ]]; then
            echo "$found"
            return 0
        fi
    done
    return 1
}
pending=()
while IFS= read -r -d '' file; do
    pending+=("$file")
done < <(find "$install" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0)
missing=0
while ((${#pending[@]} > 0)); do
    file=${pending[0]}
    pending=("${pending[@]:1}")
    for dll in $(imports "$file"); do
        lower=${dll,,}
        base=${lower%.dll}
        if [[ "$system_dlls" == *" $base "* || "$lower" == api-ms-win-* || "$lower" == ext-ms-* ]]; then
            continue
        fi
        if [[ -n "$(find "$install" -maxdepth 1 -iname "$dll" -print -quit)" ]]; then
            continue
        fi
        if found=$(find_dll "$dll"); then
            cp "$found" "$install/"
            pending+=("$install/$(basename "$found")")
        else
            say "$(basename "$file") imports $dll, which is neither built nor Windows' own"
            missing=1
        fi
    done
done
((missing == 0)) || die "the install folder is incomplete"

# the check: every import of every file is in the folder or Windows' own
while IFS= read -r -d '' file; do
    for dll in $(imports "$file"); do
        lower=${dll,,}
        if [[ "$system_dlls" == *" ${lower%.dll} "* || "$lower" == api-ms-win-* ||
            "$lower" == ext-ms-* || -n "$(find "$install" -maxdepth 1 -iname "$dll" -print -quit)" ]]; then
            continue
        fi
        die "$(basename "$file") imports $dll from outside the install folder"
    done
done < <(find "$install" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0)
say "every import of the install folder is in it or Windows' own"

# what users download carries no debug information; the build tree's copies keep it
find "$install" -type f \( -iname '*.exe' -o -iname '*.dll' \) -exec "$triplet-strip" --strip-debug {} +

archive=$PWD/$build_dir/DazzLoom-$version+$build_number-windows-x64.zip
rm -f "$archive"
(cd "$install" && cmake -E tar cf "$archive" --format=zip -- .)
say "install folder: $install ($(du -sh "$install" | cut -f1)); archive: $archive"
