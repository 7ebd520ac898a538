# Cross-compiles for 64-bit Windows with mingw-w64's g++ 12, posix-thread flavour (the win32
# one has no std::thread or std::mutex). Libraries come only from the Windows SDK that
# scripts/win_sdk.sh builds and from mingw-w64's own sysroot, never from the Linux /usr:
#
#   cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-toolchain.cmake \
#         -DDAZZ_WIN_SDK="$(scripts/win_sdk.sh --print-prefix)" ...
#
# DAZZ_WIN_SDK may also come from the environment.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DAZZ_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DAZZ_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DAZZ_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${DAZZ_MINGW_TRIPLET}-windres)
set(DAZZ_MINGW_SYSROOT /usr/${DAZZ_MINGW_TRIPLET})

if(NOT DAZZ_WIN_SDK AND DEFINED ENV{DAZZ_WIN_SDK})
    set(DAZZ_WIN_SDK "$ENV{DAZZ_WIN_SDK}")
endif()
# try_compile projects read this file again without the cache
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DAZZ_WIN_SDK)

set(CMAKE_FIND_ROOT_PATH ${DAZZ_WIN_SDK} ${DAZZ_MINGW_SYSROOT})
# programs (moc, pkg-config, ...) are the build machine's; everything else the target's
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg_check_modules would otherwise read the Linux .pc files in /usr
set(ENV{PKG_CONFIG_LIBDIR} "${DAZZ_WIN_SDK}/lib/pkgconfig:${DAZZ_MINGW_SYSROOT}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The Windows Qt uses the Linux Qt's moc, rcc and uic (qt6-base-dev-tools), whose CMake
# packages Qt finds through these.
if(NOT QT_HOST_PATH)
    set(QT_HOST_PATH /usr CACHE PATH "Prefix of the build machine's Qt tools")
endif()
if(NOT QT_HOST_PATH_CMAKE_DIR)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake
        CACHE PATH "Folder of the build machine's Qt CMake packages")
endif()
