# Cross build for 32-bit ARM Linux (armhf: ARMv7 and later with a hardware
# floating-point unit, the 32-bit Raspberry Pi OS) with Debian's cross
# compiler. The target's libraries are Debian's multiarch packages of that
# architecture (scripts/setup.sh armhf).
set(QUAD3_CROSS_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
# A 64-bit time_t and file offsets, as Debian builds its 32-bit architectures
# from Debian 13 on: the program must not depend on the C library's
# structures keeping the kernel's 32-bit layout.
set(CMAKE_CXX_FLAGS_INIT "-D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64")
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
