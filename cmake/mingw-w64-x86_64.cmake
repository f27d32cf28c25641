# Cross build for 64-bit Windows from Debian with mingw-w64. The compiler is
# the POSIX-threads one: the plain x86_64-w64-mingw32-g++ uses win32 threads,
# which in GCC 12 have no std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Every program is one file that needs no DLL beyond Windows' own: the C++
# runtime, libgcc and winpthreads are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# A release carries no symbols.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT -s)
