# kvorcfg for 32-bit ARM boards with a hardware FPU (Debian armhf):
# cmake -DCMAKE_TOOLCHAIN_FILE=cmake/debian-armhf.cmake
set(CMAKE_SYSTEM_PROCESSOR arm)
set(KVOR_CROSS_TRIPLE arm-linux-gnueabihf)
set(KVOR_DEBIAN_ARCH armhf)
set(KVOR_QEMU_NAME qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
