#!/usr/bin/env bash
# Builds the Windows SDK: the 64-bit Windows libraries the product links (Qt, QCoro, SQLite,
# libzip, GoogleTest, nlohmann-json), from Debian's source packages of the versions the Linux
# build uses, with mingw-w64's g++ 12 (posix threads) and cmake/mingw-w64-toolchain.cmake.
# QCoro is taken as headers from the installed qcoro-qt6-dev: the archive here serves no source
# for it, and the app uses only its header-only part (the product's link proves that). Qt's
# translations of its own texts are the installed qt6-translations-l10n's. Qt's SVG module has
# no source here either; the Windows build does without it.
#
#   scripts/win_sdk.sh                 build unless built; the last line of stdout is the prefix
#   scripts/win_sdk.sh --print-prefix  print the prefix; exit 0 if it is built, 1 if not
#   scripts/win_sdk.sh --check         build unless built, then cross-build a small program
#                                      against the SDK and run it under wine
#
# The prefix is ${XDG_CACHE_HOME:-~/.cache}/dazzloom/win-sdk/<key>, the key made from the
# source versions, this script's build part and the toolchain file: built once per machine,
# again when one of them changes. A build goes into win-sdk/.partial and is renamed into place
# only when every part is installed, so a failed or interrupted one leaves nothing a later run
# trusts. Sources, build trees and logs live in win-sdk-work/ beside it.
#
# DAZZ_JOBS: parallel jobs (default: nproc).
# Needs the packages of scripts/setup.sh. Without a deb-src entry in apt's sources it adds one
# and runs apt-get update, as root (or through sudo).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
self="$here/scripts/win_sdk.sh"
toolchain="$here/cmake/mingw-w64-toolchain.cmake"
cache=${XDG_CACHE_HOME:-$HOME/.cache}/dazzloom
root=$cache/win-sdk
work=$cache/win-sdk-work
jobs=${DAZZ_JOBS:-$(nproc)}
triplet=x86_64-w64-mingw32
sysroot=/usr/$triplet
started=$SECONDS

# source package:Linux package whose installed version is the one to build, in build order
parts=(sqlite3:libsqlite3-dev libzip:libzip-dev googletest:libgtest-dev
    nlohmann-json3:nlohmann-json3-dev qt6-base:qt6-base-dev qcoro:qcoro-qt6-dev
    qt6-translations:qt6-translations-l10n)
# parts installed from the Linux package's own files, not built from source: QCoro's headers
# and Qt's translations of its own texts (.qm files are the same on every system)
from_package=(qcoro qt6-translations)
packaged() { [[ " ${from_package[*]} " == *" $1 "* ]]; }

say() { printf '[%02d:%02d] %s\n' $(((SECONDS - started) / 60)) $(((SECONDS - started) % 60)) "$*" >&2; }
die() {
    echo "win_sdk: $*" >&2
    exit 1
}

usage() { sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$self"; }

mode=build
case ${1:-} in
'') ;;
--print-prefix) mode=print ;;
--check) mode=check ;;
-h | --help)
    usage
    exit 0
    ;;
*) die "unknown option '$1' (--print-prefix, --check, --help)" ;;
esac

# versions[source package]=version of the installed Linux package's source
declare -A versions
for part in "${parts[@]}"; do
    src=${part%%:*} bin=${part#*:}
    v=$(dpkg-query -W -f='${db:Status-Abbrev} ${source:Version}' "$bin" 2>/dev/null || true)
    [[ $v == ii* ]] || die "$bin is not installed (scripts/setup.sh installs it); its version is the one to build"
    versions[$src]=${v##* }
done

# The code above the check's marker line decides what is built; the check, comments and
# blank lines do not.
key=$( {
    for part in "${parts[@]}"; do
        src=${part%%:*}
        echo "$src ${versions[$src]}"
    done
    sed '/^# ---- the check/,$d' "$self"
    cat "$toolchain"
} | sed '/^[[:space:]]*#/d;/^[[:space:]]*$/d' | sha256sum | cut -c1-16)
prefix=$root/$key
marker=$prefix/dazz-win-sdk.txt

built() { [[ -f $marker ]]; }

if [[ $mode == print ]]; then
    echo "$prefix"
    built
    exit
fi

# ---------------------------------------------------------------------------------------------
stage=$root/.partial
logs=$work/logs
current_log=/dev/null

# run <step> <command...>: one progress line, the command's output into the part's log;
# a long step prints ninja's progress once a minute
run() {
    local step=$1 status=0 last=$SECONDS pid
    shift
    say "$part: $step"
    printf '\n==== %s: %s\n' "$step" "$*" >>"$current_log"
    "$@" >>"$current_log" 2>&1 &
    pid=$!
    run_pid=$pid
    while kill -0 "$pid" 2>/dev/null; do
        sleep 2
        if ((SECONDS - last >= 60)); then
            last=$SECONDS
            local progress
            progress=$(grep -ao '^\[[0-9]*/[0-9]*\]' "$current_log" | tail -n 1 || true)
            [[ -n $progress ]] && say "$part: $step $progress"
        fi
    done
    wait "$pid" || status=$?
    if ((status != 0)); then
        echo "win_sdk: $part failed at '$step' (exit $status). Full log: $current_log" >&2
        echo "---- last lines of the log ----" >&2
        tail -n 40 "$current_log" >&2
        exit "$status"
    fi
}

need_tools() {
    local missing=() t
    for t in "$triplet-gcc-posix" "$triplet-g++-posix" "$triplet-windres" cmake ninja \
        dpkg-source tclsh gcc make; do
        command -v "$t" >/dev/null || missing+=("$t")
    done
    [[ -f $sysroot/lib/libz.a ]] || missing+=("libz-mingw-w64-dev")
    ((${#missing[@]} == 0)) || die "missing ${missing[*]}: run scripts/setup.sh"
}

as_root() {
    if [[ $(id -u) -eq 0 ]]; then
        "$@"
    elif command -v sudo >/dev/null; then
        sudo "$@"
    else
        die "apt knows no Debian source packages. As root, add a 'Types: deb-src' entry beside \
the Debian one in /etc/apt/sources.list.d/ and run apt-get update (this script does both \
when run as root or with sudo)"
    fi
}

# apt-get source needs the archive's source index: add deb-src twins of Debian's own entries
ensure_sources() {
    local probe=qt6-base
    apt-cache showsrc --only-source "$probe" 2>/dev/null | grep -q '^Version:' && return
    local list=/etc/apt/sources.list.d/dazzloom-deb-src.sources
    local from=/etc/apt/sources.list.d/debian.sources
    if [[ ! -f $from ]]; then
        # the one-line format of older installations
        list=/etc/apt/sources.list.d/dazzloom-deb-src.list
        from=/etc/apt/sources.list
    fi
    if [[ ! -f $list ]]; then
        grep -qE '^(Types:.*\<deb\>|deb )' "$from" 2>/dev/null \
            || die "no Debian entry in $from to add a deb-src twin of; add one to apt's sources by hand"
        say "apt: adding $list (deb-src beside $from)"
        if [[ $from == *.sources ]]; then
            sed 's/^Types:.*$/Types: deb-src/' "$from"
        else
            sed -n 's/^deb /deb-src /p' "$from"
        fi | as_root tee "$list" >/dev/null
    fi
    say "apt: apt-get update"
    as_root apt-get update >"$logs/apt-update.log" 2>&1 || die "apt-get update failed: $logs/apt-update.log"
    apt-cache showsrc --only-source "$probe" 2>/dev/null | grep -q '^Version:' \
        || die "apt still knows no source of $probe after adding $list"
}

# fetch_all: every source first, so that a missing one stops the build before hours of work
fetch_all() {
    mkdir -p "$work/downloads"
    local part src missing=()
    for part in "${parts[@]}"; do
        src=${part%%:*}
        packaged "$src" && continue
        current_log=$logs/$src.log
        : >"$current_log"
        say "$src: fetch ${versions[$src]}"
        if ! (cd "$work/downloads" && apt-get source --download-only "$src=${versions[$src]}") \
            >>"$current_log" 2>&1; then
            missing+=("$src ${versions[$src]}")
            grep -a '^E:' "$current_log" | head -n 2 >&2 || true
        fi
    done
    if ((${#missing[@]})); then
        local list
        list=$(printf '%s, ' "${missing[@]}")
        die "the archive serves no source for ${list%, } (above); nothing was built"
    fi
}

# unpack <source package>: Debian's tree with its patches applied, in $src_dir
unpack() {
    local src=$1 ver=${versions[$1]}
    local dsc=$work/downloads/${src}_${ver#*:}.dsc dir=$work/src/${src}-${ver#*:}
    if [[ ! -f $dir/.dazz-unpacked ]]; then
        rm -rf "$dir"
        mkdir -p "$work/src"
        # apt checked the files against the archive's signed index; dpkg-source checks them
        # against the .dsc
        run unpack dpkg-source -x "$dsc" "$dir"
        touch "$dir/.dazz-unpacked"
    fi
    src_dir=$dir
}

cmake_part() {
    local source=$1
    shift
    rm -rf "$build_dir"
    run configure cmake -S "$source" -B "$build_dir" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DDAZZ_WIN_SDK="$stage" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" \
        "${launcher[@]}" "$@"
    run build cmake --build "$build_dir" -j "$jobs"
    run install cmake --install "$build_dir"
}

# Debian's CFLAGS (debian/rules) and what its configure options add; the amalgamation is
# generated on the build machine (tclsh) and compiled for Windows as one file
build_sqlite3() {
    local cflags=(-O2 -fno-strict-aliasing -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_COLUMN_METADATA
        -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_FTS3_PARENTHESIS -DSQLITE_ENABLE_RTREE=1
        -DSQLITE_SOUNDEX=1 -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_OMIT_LOOKASIDE=1
        -DSQLITE_ENABLE_DBSTAT_VTAB -DSQLITE_ALLOW_ROWID_IN_VIEW
        -DSQLITE_ENABLE_UPDATE_DELETE_LIMIT=1 -DSQLITE_ENABLE_LOAD_EXTENSION
        -DSQLITE_ENABLE_JSON1 -DSQLITE_LIKE_DOESNT_MATCH_BLOBS -DSQLITE_THREADSAFE=1
        -DSQLITE_ENABLE_FTS3_TOKENIZER=1 -DSQLITE_USE_URI=1 -DSQLITE_MAX_SCHEMA_RETRY=25
        -DSQLITE_ENABLE_PREUPDATE_HOOK -DSQLITE_ENABLE_SESSION -DSQLITE_ENABLE_STMTVTAB
        -DSQLITE_MAX_VARIABLE_NUMBER=250000
        -DSQLITE_ENABLE_FTS4 -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_MATH_FUNCTIONS)
    rm -rf "$build_dir"
    mkdir -p "$build_dir"
    cd "$build_dir"
    run configure "$src_dir/configure" --disable-tcl
    run amalgamation make -j "$jobs" sqlite3.c
    # compiled and linked apart: ccache caches no call that links
    run build "${ccache[@]}" "$triplet-gcc-posix" "${cflags[@]}" -c -o sqlite3.o sqlite3.c
    run link "$triplet-gcc-posix" -shared -o libsqlite3-0.dll sqlite3.o \
        -Wl,--out-implib,libsqlite3.dll.a
    mkdir -p "$stage/bin" "$stage/lib/pkgconfig" "$stage/include"
    run install install -m 644 sqlite3.h "$src_dir/src/sqlite3ext.h" "$stage/include/"
    install -m 755 libsqlite3-0.dll "$stage/bin/"
    install -m 644 libsqlite3.dll.a "$stage/lib/"
    local ver
    ver=$(sed -n 's/^#define SQLITE_VERSION *"\(.*\)"/\1/p' sqlite3.h)
    cat >"$stage/lib/pkgconfig/sqlite3.pc" <<EOF
prefix=$stage
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: SQLite
Description: SQL database engine
Version: $ver
Libs: -L\${libdir} -lsqlite3
Cflags: -I\${includedir}
EOF
    cd "$here"
}

# zlib from mingw-w64's sysroot, linked in, so that no zlib1.dll has to ship; encryption
# through Windows' own crypto
build_libzip() {
    cmake_part "$src_dir" -DBUILD_SHARED_LIBS=ON -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF \
        -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
        -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
        -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=ON \
        -DZLIB_INCLUDE_DIR="$sysroot/include" -DZLIB_LIBRARY="$sysroot/lib/libz.a"
}

# static, as Debian ships it: the test programs link it in
build_googletest() {
    cmake_part "$src_dir" -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

build_nlohmann-json3() {
    cmake_part "$src_dir" -DJSON_BuildTests=OFF -DJSON_Install=ON
}

# Lean: no examples, tests, SQL, D-Bus, OpenGL (the widgets paint with the raster engine),
# print support or XML module, none of which the app uses, and no Direct2D platform plugin
# (it compiles the windows plugin's sources a second time; turning off direct2d itself would
# take the DirectWrite font engine out of Gui, which the windows plugin links). Debian's source lacks the Wintab
# headers, so no tablet events (pens still move the mouse). Third-party code is Qt's own
# copy, so that no further DLLs have to ship.
build_qt6-base() {
    cmake_part "$src_dir" -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DQT_BUILD_BENCHMARKS=OFF -DQT_BUILD_MANUAL_TESTS=OFF \
        -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF \
        -DFEATURE_direct2d1_1=OFF \
        -DFEATURE_printsupport=OFF -DFEATURE_xml=OFF -DFEATURE_tabletevent=OFF \
        -DFEATURE_schannel=ON -DFEATURE_openssl=OFF \
        -DFEATURE_jpeg=ON -DFEATURE_png=ON \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
        -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
        -DFEATURE_system_freetype=OFF -DFEATURE_system_doubleconversion=OFF
}

# The headers of the installed package and a CMake package of header-only targets of the
# names the Linux one has: a call into QCoro's compiled part fails the Windows link.
build_qcoro() {
    local headers=/usr/include/qcoro6 config=$stage/lib/cmake/QCoro6
    [[ -f $headers/qcoro/qcorotask.h ]] || die "no QCoro headers in $headers (qcoro-qt6-dev)"
    mkdir -p "$stage/include" "$config"
    run install cp -r "$headers" "$stage/include/"
    cat >"$config/QCoro6Config.cmake" <<'EOF'
# QCoro's headers only (scripts/win_sdk.sh)
get_filename_component(_qcoro_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
foreach(_qcoro_part Coro Core Network)
    if(NOT TARGET QCoro6::${_qcoro_part})
        add_library(QCoro6::${_qcoro_part} INTERFACE IMPORTED)
        set_target_properties(QCoro6::${_qcoro_part} PROPERTIES
            INTERFACE_INCLUDE_DIRECTORIES
                "${_qcoro_prefix}/include/qcoro6;${_qcoro_prefix}/include/qcoro6/qcoro;${_qcoro_prefix}/include/qcoro6/QCoro"
            INTERFACE_COMPILE_FEATURES cxx_std_20)
    endif()
    set(QCoro6${_qcoro_part}_FOUND TRUE)
endforeach()
unset(_qcoro_part)
unset(_qcoro_prefix)
set(QCoro6_FOUND TRUE)
EOF
    printf 'set(PACKAGE_VERSION "%s")\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n' \
        "${versions[qcoro]%%-*}" >"$config/QCoro6ConfigVersion.cmake"
}

# Qt's own texts in the languages of the app, where QLibraryInfo looks for them
build_qt6-translations() {
    local from=/usr/share/qt6/translations language
    mkdir -p "$stage/translations"
    for language in de es fr nl uk; do
        [[ -f $from/qtbase_$language.qm ]] || die "no $from/qtbase_$language.qm (qt6-translations-l10n)"
        install -m 644 "$from/qtbase_$language.qm" "$stage/translations/"
    done
}

build_sdk() {
    need_tools
    mkdir -p "$root" "$logs"
    exec 9>"$root/.lock"
    if ! flock -n 9; then
        say "another win_sdk.sh is building here; waiting for it"
        flock 9
    fi
    if built; then
        say "the Windows SDK is built: $prefix"
        return
    fi
    say "building the Windows SDK into $prefix with $jobs jobs (logs: $logs)"
    ensure_sources
    fetch_all

    ccache=()
    launcher=()
    if command -v ccache >/dev/null; then
        ccache=(ccache)
        launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
        # paths relative to the cache folder, so a rebuild under a new key hits the cache;
        # Qt's precompiled headers need the sloppiness
        export CCACHE_BASEDIR=$cache
        export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    fi

    rm -rf "$stage"
    mkdir -p "$stage"
    local src
    for part in "${parts[@]}"; do
        src=${part%%:*}
        part=$src
        current_log=$logs/$src.log
        build_dir=$work/build/$src
        packaged "$src" || unpack "$src"
        "build_$src"
    done

    part=sdk
    # the files that name the prefix were written for the staging folder
    grep -rlIF -- "$stage" "$stage" | while read -r f; do
        sed -i "s|${stage//./\\.}|$prefix|g" "$f"
    done
    local qt_steps
    qt_steps=$(grep -ao '^\[[0-9]*/[0-9]*\]' "$logs/qt6-base.log" | tail -n 1 | sed 's/.*\///;s/\]//')
    {
        echo "key $key"
        for p in "${parts[@]}"; do
            src=${p%%:*}
            packaged "$src" && echo "headers $src ${versions[$src]}" || echo "built $src ${versions[$src]}"
        done
        echo "qt6-base-build-steps $qt_steps"
        echo "build-seconds $((SECONDS - started)) with $jobs jobs"
        echo "date $(date -u +%FT%TZ)"
    } >"$stage/dazz-win-sdk.txt"
    rm -rf "$prefix"
    mv -T "$stage" "$prefix"
    rm -rf "$work/build" "$work/src"
    say "the Windows SDK is built: $prefix ($(du -sh "$prefix" | cut -f1))"
}

# ---- the check: it builds nothing into the SDK, so it is not part of the key ----------------
# The check's program: each library of the SDK used once, as the app uses it, linked the way
# the project's Windows tree will link it (the toolchain file, find_package, pkg-config).
write_check_sources() {
    cat >"$1/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(win_sdk_check LANGUAGES C CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_AUTOMOC ON)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Concurrent Test)
find_package(QCoro6 REQUIRED COMPONENTS Core Network)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(GTest REQUIRED)
find_package(libzip CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
add_executable(sdk_check main.cpp)
target_link_libraries(sdk_check PRIVATE Qt6::Widgets Qt6::Network Qt6::Concurrent Qt6::Test
    SQLite::SQLite3 nlohmann_json::nlohmann_json GTest::gmock PkgConfig::LIBZIP
    QCoro6::Core QCoro6::Network)
EOF
    cat >"$1/main.cpp" <<'EOF'
#include <cstdio>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <zip.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QSslSocket>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>
#include <QtConcurrent>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>

using testing::Contains;
using testing::ElementsAre;

TEST(SdkCheck, SqliteStoresARowOnDisk)
{
    EXPECT_STREQ(sqlite3_libversion(), SQLITE_VERSION);
    EXPECT_TRUE(sqlite3_compileoption_used("ENABLE_FTS5"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    sqlite3 *db = nullptr;
    const QByteArray path = dir.filePath("check.db").toUtf8();
    ASSERT_EQ(sqlite3_open(path.constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE t(v TEXT); INSERT INTO t VALUES('Привет');",
                           nullptr,
                           nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_stmt *stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT v FROM t", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)), "Привет");
    sqlite3_finalize(stmt);
    EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
}

TEST(SdkCheck, ZipWritesAndReadsADeflatedEntry)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = dir.filePath("check.zip").toUtf8();
    const QByteArray text(4096, 'x');
    int error = 0;
    zip_t *archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    zip_source_t *source = zip_source_buffer(archive, text.constData(), text.size(), 0);
    const zip_int64_t index = zip_file_add(archive, "a.txt", source, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(index, 0);
    ASSERT_EQ(zip_set_file_compression(archive, index, ZIP_CM_DEFLATE, 9), 0);
    ASSERT_EQ(zip_close(archive), 0);

    archive = zip_open(path.constData(), ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr);
    zip_stat_t stat;
    ASSERT_EQ(zip_stat(archive, "a.txt", 0, &stat), 0);
    EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE);
    EXPECT_LT(stat.comp_size, stat.size);
    zip_file_t *file = zip_fopen(archive, "a.txt", 0);
    ASSERT_NE(file, nullptr);
    QByteArray back(text.size(), '\0');
    EXPECT_EQ(zip_fread(file, back.data(), back.size()), text.size());
    EXPECT_EQ(back, text);
    zip_fclose(file);
    zip_discard(archive);
}

TEST(SdkCheck, ImagesRoundTripAsPngAndJpeg)
{
    for (const QByteArray format : {QByteArray("png"), QByteArray("jpeg")}) {
        SCOPED_TRACE(format.constData());
        EXPECT_THAT(QImageReader::supportedImageFormats(), Contains(format));
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 30));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(QImageWriter(&buffer, format).write(image));
        buffer.close();
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, format);
        const QImage back = reader.read();
        ASSERT_FALSE(back.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(back.size(), image.size());
        EXPECT_NEAR(qRed(back.pixel(10, 10)), 200, 8);
    }
}

TEST(SdkCheck, WidgetsPaintTextWithFusion)
{
    EXPECT_THAT(QStyleFactory::keys(), Contains(QString("Windows")));
    QStyle *fusion = QStyleFactory::create("Fusion");
    ASSERT_NE(fusion, nullptr);
    QApplication::setStyle(fusion);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel("Kits: 12", &window));
    window.resize(200, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage shot = window.grab().toImage();
    std::set<QRgb> colours;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 2u) << "no text was drawn";
}

TEST(SdkCheck, TlsIsSchannel)
{
    EXPECT_THAT(QSslSocket::availableBackends(), Contains(QString("schannel")));
    EXPECT_TRUE(QSslSocket::supportsSsl());
}

TEST(SdkCheck, ConcurrentRunsOnAWorker)
{
    QThread *const worker = QtConcurrent::run([] { return QThread::currentThread(); }).result();
    EXPECT_NE(worker, QThread::currentThread());
}

TEST(SdkCheck, JsonKeepsKeyOrder)
{
    nlohmann::ordered_json json;
    json["b"] = 1;
    json["a"] = 2.5;
    EXPECT_EQ(json.dump(), R"({"b":1,"a":2.5})");
    std::vector<std::string> keys;
    for (const auto &[key, value] : json.items())
        keys.push_back(key);
    EXPECT_THAT(keys, ElementsAre("b", "a"));
}

// QCoro's header-only part, which is all the app uses: tasks, signals and futures
QCoro::Task<int> afterTimer()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1);
    co_await qCoro(&timer, &QTimer::timeout);
    co_return 42;
}

QCoro::Task<int> fromWorker()
{
    const int value = co_await QtConcurrent::run([] { return 7; });
    co_return value;
}

QCoro::Task<QByteArray> fetch(QUrl url)
{
    QNetworkAccessManager manager;
    QNetworkReply *const reply = manager.get(QNetworkRequest(url));
    co_await qCoro(reply, &QNetworkReply::finished);
    const QByteArray body = reply->readAll();
    delete reply;
    co_return body;
}

TEST(SdkCheck, CoroutinesAwaitSignalsFuturesAndReplies)
{
    EXPECT_EQ(QCoro::waitFor(afterTimer()), 42);
    EXPECT_EQ(QCoro::waitFor(fromWorker()), 7);
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        QTcpSocket *const socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
            socket->disconnectFromHost();
        });
    });
    const QUrl url(QString("http://127.0.0.1:%1/").arg(server.serverPort()));
    EXPECT_EQ(QCoro::waitFor(fetch(url)), QByteArray("ok"));
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    std::printf("platform: %s\n", qPrintable(QGuiApplication::platformName()));
    return RUN_ALL_TESTS();
}
EOF
}

# in_wine <seconds> <command...>: waits for the wine server to end after each step, as
# scripts/check_win32.sh does
in_wine() {
    local limit=$1 status=0
    shift
    timeout "$limit" "$@" || status=$?
    timeout 30 wineserver -w || timeout 10 wineserver -k || true
    return "$status"
}

check_sdk() {
    local dir=$work/check
    part=check
    current_log=$logs/check.log
    : >"$current_log"
    rm -rf "$dir/src" "$dir/build"
    mkdir -p "$dir/src"
    write_check_sources "$dir/src"
    run configure cmake -S "$dir/src" -B "$dir/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DDAZZ_WIN_SDK="$prefix" -DCMAKE_BUILD_TYPE=Release
    # nothing of the Linux system may have been found for the Windows program
    # (but for the Linux Qt's tools and mingw-w64's own folders)
    if grep -E '^[A-Za-z_][A-Za-z0-9_]*:[A-Z]+=(.*;)?/usr/(include|lib)(/|;|$)' \
        "$dir/build/CMakeCache.txt" \
        | grep -vE '^(QT_HOST_PATH_CMAKE_DIR|Qt6[A-Za-z]*Tools_DIR|Qt6HostInfo_DIR):' \
        | grep -vE '^CMAKE_INSTALL_OLDINCLUDEDIR:|/usr/lib/gcc/x86_64-w64-mingw32' \
        >"$dir/linux-paths.txt"; then
        cat "$dir/linux-paths.txt" >&2
        die "the check's configure found Linux files (above)"
    fi
    run build cmake --build "$dir/build"

    # deploy as beside an installed exe: the SDK's and mingw's DLLs, Qt's plugin folders
    local bin=$dir/build/deploy
    mkdir -p "$bin"
    cp "$dir/build/sdk_check.exe" "$prefix"/bin/*.dll "$bin/"
    cp -r "$prefix/plugins/." "$bin/"
    local dll
    for dll in libstdc++-6.dll libgcc_s_seh-1.dll; do
        cp "$("$triplet-g++-posix" -print-file-name="$dll")" "$bin/"
    done
    cp "$sysroot/lib/libwinpthread-1.dll" "$bin/"
    # the offscreen platform draws with FreeType from Qt's font folder, which holds none; the
    # app brings its own fonts, the check a Linux one
    mkdir -p "$bin/fonts"
    cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$bin/fonts/"
    # wine hides QT_* variables from Windows programs and passes WINEQT_* as QT_*
    export WINEQT_QPA_FONTDIR="Z:$bin/fonts"
    local checked="Qt Core Gui Widgets Network Concurrent Test, QCoro, SQLite, libzip, nlohmann-json, GoogleTest"

    export WINEDEBUG=-all WINEPREFIX=$dir/wineprefix
    # a fresh prefix offers Mono and Gecko in dialogs nobody answers; the check needs neither
    export WINEDLLOVERRIDES="mscoree,mshtml="
    trap 'timeout 10 wineserver -k >/dev/null 2>&1 || true' EXIT
    source "$here/scripts/wine_prefix.sh"
    new_wine_prefix "$WINEPREFIX"
    export WINEQT_QPA_PLATFORM=offscreen
    run "run (offscreen)" in_wine 300 wine "$bin/sdk_check.exe"
    export WINEQT_QPA_PLATFORM=windows
    run "run (windows, Xvfb)" in_wine 300 xvfb-run -a wine "$bin/sdk_check.exe"
    grep -a '^platform:\|PASSED\|FAILED\|SKIPPED' "$current_log" >&2 || true
    say "check: $checked passed on the offscreen and windows platforms (log: $current_log)"
}

# cmake --build outlives a TERM to itself; its ninja and compilers go first
kill_tree() {
    local child
    for child in $(pgrep -P "$1"); do kill_tree "$child"; done
    kill "$1" 2>/dev/null || true
}
interrupted() {
    [[ -n ${run_pid:-} ]] && kill_tree "$run_pid"
    echo "win_sdk: interrupted; nothing was installed" >&2
    exit 130
}
trap interrupted INT TERM
build_sdk
if [[ $mode == check ]]; then
    check_sdk
fi
echo "$prefix"
