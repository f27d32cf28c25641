# Cross build for 64-bit ARM Linux (arm64: 64-bit Raspberry Pi OS, Debian and
# Ubuntu) with Debian's cross compiler. The target's libraries are Debian's
# multiarch packages of that architecture (scripts/setup.sh arm64).
set(QUAD3_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
