# kvorcfg for 64-bit ARM boards (Debian arm64): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/debian-arm64.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KVOR_CROSS_TRIPLE aarch64-linux-gnu)
set(KVOR_DEBIAN_ARCH arm64)
set(KVOR_QEMU_NAME qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
