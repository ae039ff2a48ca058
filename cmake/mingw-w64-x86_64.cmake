# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (the POSIX-threads variant, so that
# std::thread and std::mutex work). The libraries come from the SDK that scripts/windows-sdk
# builds: pass its folder as TOLVANEX_WINDOWS_SDK (a cache variable or an environment
# variable); it becomes the find root, so find_package() looks there and never in /usr.
#
#   cmake -S . -B build-windows -G Ninja \
#       -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#       -DTOLVANEX_WINDOWS_SDK="$(scripts/windows-sdk)"
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(TOLVANEX_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TOLVANEX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOLVANEX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TOLVANEX_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${TOLVANEX_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${TOLVANEX_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "Archive indexer")

# Try-compile projects see the same SDK.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TOLVANEX_WINDOWS_SDK)
if(NOT TOLVANEX_WINDOWS_SDK AND DEFINED ENV{TOLVANEX_WINDOWS_SDK})
    set(TOLVANEX_WINDOWS_SDK "$ENV{TOLVANEX_WINDOWS_SDK}")
endif()
set(TOLVANEX_WINDOWS_SDK "${TOLVANEX_WINDOWS_SDK}" CACHE PATH "The Windows SDK folder that scripts/windows-sdk prints")

set(CMAKE_FIND_ROOT_PATH /usr/${TOLVANEX_MINGW_TRIPLET})
if(TOLVANEX_WINDOWS_SDK)
    list(PREPEND CMAKE_FIND_ROOT_PATH "${TOLVANEX_WINDOWS_SDK}")
endif()
# Programs run on the build machine; libraries, headers and packages are the target's only.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs and the like run under Wine when CMake or CTest needs to start them.
find_program(TOLVANEX_WINE wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TOLVANEX_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${TOLVANEX_WINE}")
endif()
