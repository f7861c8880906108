# SPDX-License-Identifier: MIT
# Cross-compiles colfit for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu (GCC 12). Use
# with -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake. The programs it builds run on
# this machine under qemu-aarch64 (Debian's qemu-user), which tests and test discovery go
# through, with the target's C library from /usr/aarch64-linux-gnu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(aarch64_triple aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${aarch64_triple}-gcc-12)
set(CMAKE_CXX_COMPILER ${aarch64_triple}-g++-12)

set(CMAKE_FIND_ROOT_PATH /usr/${aarch64_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(COLFIT_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${COLFIT_QEMU_AARCH64} -L /usr/${aarch64_triple})
# qemu's option that hands the program the argv[0] of the caller's choosing.
set(COLFIT_EMULATOR_ARGV0 -0)
