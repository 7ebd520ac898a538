#!/usr/bin/env bash
# Installs every Debian 12 package the project needs to build, test and run.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ ccache mold pkg-config git clang-format
    # Qt and coroutines
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins qt6-translations-l10n
    # the phone preview's camera page (only the preview links it)
    qt6-multimedia-dev
    libgl-dev qcoro-qt6-dev
    # libraries
    libsqlite3-dev nlohmann-json3-dev libzip-dev zipcmp zipmerge ziptool libcpp-httplib-dev libssl-dev
    libheif-dev
    # the stand-in's legend reader and shop-page reader; openssl makes the tests' shop certificate
    libtesseract-dev tesseract-ocr-eng libleptonica-dev libgumbo-dev openssl
    # the stand-in's kit matcher (only the modules it uses: libopencv-dev pulls in all of them)
    libopencv-core-dev libopencv-imgproc-dev libopencv-features2d-dev libopencv-calib3d-dev
    # tests and benchmarks; valgrind for the optimised tree's memory check, clang-query for the
    # co_await check
    libgtest-dev libgmock-dev libbenchmark-dev valgrind clang-tools-14
    # a private session bus for the desktop portal's colour-scheme test
    dbus-daemon
    # pictures for review, fonts
    xvfb xauth poppler-utils imagemagick xdotool curl fonts-dejavu-core
    # the icon font copied into assets/fonts/
    fonts-material-design-icons-iconfont
    # window-manager checks under Xvfb (a real title bar, Alt+F4)
    openbox
    # reading the clipboard and pinning the date in a walk-through under Xvfb
    xclip faketime
    # Windows check
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64
    # the Windows SDK (scripts/win_sdk.sh): unpacking Debian sources, SQLite's generator, zlib
    dpkg-dev tcl libz-mingw-w64-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    sudo=""
    if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The compiler cache serves every checkout of this machine (a clone in another folder compiles
# from it: see the README): it must hold the sanitizer, optimised and Release trees at once,
# about 6 GB, beside the Windows tree. A larger limit set by the user stays.
if command -v ccache >/dev/null; then
    limit_gb=$(ccache -k max_size | awk '
        /^[0-9.]+[kKMGT]i?$/ { n = $0 + 0; u = substr($0, match($0, /[kKMGT]/), 1)
            f = (u == "T") ? 1024 : (u == "G") ? 1 : (u == "M") ? 1 / 1024 : 1 / 1048576
            print int(n * f); next }
        { print int($0 / 1073741824) }')
    if ((limit_gb < 20)); then
        ccache --max-size=20G >/dev/null
    fi
fi
