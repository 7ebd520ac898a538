# Standard, warnings and defines shared by every target of the project.
add_library(dazz_build_options INTERFACE)
target_compile_features(dazz_build_options INTERFACE cxx_std_20)
target_compile_options(dazz_build_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wold-style-cast
    -Wcast-qual -Wformat=2 -Wimplicit-fallthrough -Wmissing-declarations -Wundef)
if(DAZZ_WERROR)
    target_compile_options(dazz_build_options INTERFACE -Werror)
endif()
# g++ 12's flow-based warnings, run after inlining, report paths that cannot happen inside
# libstdc++ and Qt value types: std::optional<QString> moved or copied as "may be used
# uninitialized" (GCC bug 80635), std::u16string built from literals and concatenated as
# reading or writing out of bounds (meta-bugs 56456 and 88443). They come and go with the
# optimisation level, so they are off for g++ 12 only, by name; other compilers keep them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
        AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(dazz_build_options INTERFACE
        -Wno-maybe-uninitialized -Wno-array-bounds -Wno-stringop-overread)
endif()
if(DAZZ_UNITY_BUILD)
    # In a batch every source is an included file, so GCC warns of each class with a base or
    # member from that file's anonymous namespace, as if a header exposed it.
    target_compile_options(dazz_build_options INTERFACE -Wno-subobject-linkage)
endif()
target_compile_definitions(dazz_build_options INTERFACE
    NOMINMAX UNICODE _UNICODE
    QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_USE_QSTRINGBUILDER QT_DISABLE_DEPRECATED_BEFORE=0x060400
    DAZZ_VERSION="${PROJECT_VERSION}" DAZZ_BUILD_NUMBER="${DAZZ_BUILD_NUMBER}")
if(DAZZ_SANITIZE)
    target_compile_options(dazz_build_options INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_compile_definitions(dazz_build_options INTERFACE _GLIBCXX_ASSERTIONS)
    target_link_options(dazz_build_options INTERFACE -fsanitize=address,undefined)
endif()

# Precompiled headers for the heavy standard and Qt headers; each target builds its own.
# dazz_use_pch(<target> [<header>...]) adds the target's own heavy headers (GoogleMock for the
# tests).
function(dazz_use_pch target)
    target_precompile_headers(${target} PRIVATE
        <algorithm> <chrono> <functional> <memory> <optional> <string> <variant> <vector>
        <QByteArray> <QHash> <QList> <QObject> <QPointer> <QString> <QStringList> <QVariant>
        ${ARGN})
endfunction()

# The linker: mold, else lld, links the sanitizer test programs several times faster than
# ld.bfd. DAZZ_LINKER=default keeps the compiler's own choice.
set(DAZZ_LINKER auto CACHE STRING "Linker: auto (mold, then lld), mold, lld, bfd or default")
set_property(CACHE DAZZ_LINKER PROPERTY STRINGS auto mold lld bfd default)
if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT DAZZ_LINKER STREQUAL "default")
    if(DAZZ_LINKER STREQUAL "auto")
        find_program(DAZZ_MOLD mold)
        find_program(DAZZ_LLD ld.lld)
        if(DAZZ_MOLD)
            set(dazz_linker mold)
        elseif(DAZZ_LLD)
            set(dazz_linker lld)
        endif()
    else()
        set(dazz_linker ${DAZZ_LINKER})
    endif()
    if(dazz_linker)
        add_link_options(-fuse-ld=${dazz_linker})
        message(STATUS "Linking with ${dazz_linker}")
    endif()
endif()
