# What the ARM toolchain files share: Debian's cross g++ for
# QUAD3_CROSS_TRIPLET, the libraries of the target's multiarch folders, and
# qemu-user-static as the emulator every test runs the target's programs
# through. The emulator is named, never reached through binfmt_misc, which a
# container may not be able to mount; nor is it given -L: the multiarch C
# library's own loader runs it, where a second C library under -L would mix
# two builds of glibc.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${QUAD3_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${QUAD3_CROSS_TRIPLET})

find_program(QUAD3_QEMU qemu-${CMAKE_SYSTEM_PROCESSOR}-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUAD3_QEMU})

# Libraries and headers of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
