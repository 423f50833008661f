# Cross-compiling kvorcfg for another Debian architecture with Debian's cross compilers
# (g++-aarch64-linux-gnu, g++-arm-linux-gnueabihf): included by the toolchain files
# debian-arm64.cmake and debian-armhf.cmake, which set
#   KVOR_CROSS_TRIPLE    the GNU triplet, e.g. aarch64-linux-gnu
#   KVOR_DEBIAN_ARCH     the Debian architecture of the packages, e.g. arm64
#   KVOR_QEMU_NAME       the user-mode emulator of qemu-user-static, e.g. qemu-aarch64-static
#   CMAKE_SYSTEM_PROCESSOR
# The window needs Qt, which is not cross-built here: configure with -DKVOR_BUILD_GUI=OFF.
set(CMAKE_SYSTEM_NAME Linux)

find_program(CMAKE_C_COMPILER NAMES ${KVOR_CROSS_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${KVOR_CROSS_TRIPLE}-g++ REQUIRED)

# The target's headers and libraries are those of Debian's cross packages (libc6-dev-arm64-cross
# and the like) under /usr/TRIPLET; programs are the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${KVOR_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every built program that the build or the tests run (the man pages from kvorcfg's help, the
# test programs) runs under qemu's user-mode emulator, named here: binfmt_misc, which would
# let the kernel start it by itself, is not there on every build machine. The programs find
# their dynamic loader and libraries where a board has them, in the target's own Debian
# packages (libc6:arm64, libstdc++6:arm64, ..., which scripts/install-deps installs beside the
# build machine's): qemu's -L with the cross compiler's copies breaks every fork() of the
# emulated program (qemu 7.2).
find_program(KVOR_QEMU NAMES ${KVOR_QEMU_NAME})
if(KVOR_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KVOR_QEMU})
endif()
