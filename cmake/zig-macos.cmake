# macOS 11 or later on QUAD3_MACOS_ARCH (aarch64 or x86_64), cross-compiled
# with zig: its clang and libc++, Apple's headers and libSystem's stubs, and
# a Mach-O linker that signs arm64 code ad hoc as Apple silicon demands.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_VERSION 20)
if(NOT QUAD3_MACOS_ARCH MATCHES "^(aarch64|x86_64)$")
  message(FATAL_ERROR "QUAD3_MACOS_ARCH must be aarch64 or x86_64, not '${QUAD3_MACOS_ARCH}'")
endif()
set(CMAKE_SYSTEM_PROCESSOR ${QUAD3_MACOS_ARCH})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUAD3_MACOS_ARCH)

set(CMAKE_CXX_COMPILER ${CMAKE_CURRENT_LIST_DIR}/zig/c++)
set(CMAKE_CXX_COMPILER_TARGET ${QUAD3_MACOS_ARCH}-macos.11.0-none)
set(CMAKE_AR ${CMAKE_CURRENT_LIST_DIR}/zig/ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${CMAKE_CURRENT_LIST_DIR}/zig/ranlib CACHE FILEPATH "")
# CMake wants Apple's install_name_tool for any Mach-O build; zig has none,
# LLVM's (from llvm-14, as llvm-lipo-14) does the same.
set(CMAKE_INSTALL_NAME_TOOL /usr/bin/llvm-install-name-tool-14 CACHE FILEPATH "")
# CMake's probe of the compiler passes the linker -v, which zig refuses, so
# it is told what the probe would have found.
set(CMAKE_SIZEOF_VOID_P 8)
# No Xcode here: the target says the system, zig brings its headers.
set(CMAKE_OSX_SYSROOT "" CACHE PATH "")
set(CMAKE_OSX_DEPLOYMENT_TARGET "" CACHE STRING "")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Without symbols: the debug map would name every object file by its path in
# the build folder, which no two builds share.
set(CMAKE_EXE_LINKER_FLAGS_INIT -s)
