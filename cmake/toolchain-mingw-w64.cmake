# Windows x86-64 cross build on Debian: clang and lld targeting
# x86_64-w64-mingw32, with the runtime of Debian's mingw-w64 GCC (posix
# threads) named explicitly, because clang would otherwise search the host's
# /usr/include. lld writes the CodeView debug-symbol file (-Wl,--pdb=).
# Tests run under Wine through CMAKE_CROSSCOMPILING_EMULATOR.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELMORA_MINGW_TRIPLE x86_64-w64-mingw32)
set(VELMORA_MINGW_ROOT /usr/${VELMORA_MINGW_TRIPLE} CACHE PATH
    "mingw-w64 headers and import libraries")
set(VELMORA_MINGW_GCC_DIR /usr/lib/gcc/${VELMORA_MINGW_TRIPLE}/12-posix CACHE PATH
    "mingw-w64 GCC runtime (libstdc++, libgcc) with posix threads")

find_program(VELMORA_CLANG NAMES clang clang-14 REQUIRED)
find_program(VELMORA_CLANGXX NAMES clang++ clang++-14 REQUIRED)
set(CMAKE_C_COMPILER ${VELMORA_CLANG})
set(CMAKE_CXX_COMPILER ${VELMORA_CLANGXX})
set(CMAKE_C_COMPILER_TARGET ${VELMORA_MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${VELMORA_MINGW_TRIPLE})
find_program(CMAKE_RC_COMPILER NAMES ${VELMORA_MINGW_TRIPLE}-windres REQUIRED)

execute_process(COMMAND ${VELMORA_CLANG} -print-resource-dir
                OUTPUT_VARIABLE VELMORA_CLANG_RESOURCE_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)

set(CMAKE_SYSROOT ${VELMORA_MINGW_ROOT})
set(CMAKE_FIND_ROOT_PATH ${VELMORA_MINGW_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Include order as GCC itself has it: libstdc++, the compiler's own headers,
# then the C runtime and Windows headers.
set(_velmora_c_includes
    "-nostdinc -isystem ${VELMORA_CLANG_RESOURCE_DIR}/include -isystem ${VELMORA_MINGW_ROOT}/include")
set(_velmora_cxx_includes
    "-nostdinc -isystem ${VELMORA_MINGW_GCC_DIR}/include/c++ -isystem ${VELMORA_MINGW_GCC_DIR}/include/c++/${VELMORA_MINGW_TRIPLE} -isystem ${VELMORA_MINGW_GCC_DIR}/include/c++/backward -isystem ${VELMORA_CLANG_RESOURCE_DIR}/include -isystem ${VELMORA_MINGW_ROOT}/include")
# The Windows API level of WebView2: Windows 10; wide-character API.
set(_velmora_defines "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00 -DUNICODE -D_UNICODE -DNOMINMAX")
# Debug information as CodeView, which lld gathers into the .pdb.
set(_velmora_defines "${_velmora_defines} -gcodeview")
set(CMAKE_C_FLAGS_INIT "${_velmora_c_includes} ${_velmora_defines}")
set(CMAKE_CXX_FLAGS_INIT "${_velmora_cxx_includes} ${_velmora_defines}")

# Static runtime and a 1 MiB main-thread stack reservation. Programs for the
# GUI subsystem say so with WIN32_EXECUTABLE (CMake adds -mwindows); programs
# whose entry is wWinMain or wmain link with VELMORA_UNICODE_ENTRY (-municode
# at link time picks the wide entry, so it cannot apply to every program:
# CMake's own checks and GoogleTest's main use main).
set(VELMORA_UNICODE_ENTRY -municode)
# libstdc++ of the posix-threads runtime needs winpthread (-pthread).
set(_velmora_link "-fuse-ld=lld -static -pthread -L${VELMORA_MINGW_GCC_DIR} -Wl,--stack,1048576 -Wno-unused-command-line-argument")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_velmora_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_velmora_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_velmora_link}")

find_program(VELMORA_WINE NAMES wine wine64 PATHS /usr/lib/wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VELMORA_WINE})
