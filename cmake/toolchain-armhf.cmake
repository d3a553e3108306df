# 32-bit ARMv7 hard-float Linux, as Debian's armhf: char is unsigned and
# pointers are 4 bytes, as on the phones the library ships to. Debian's armhf
# has no NEON (VFPv3-D16), so this build runs the plain kernels; the NEON
# ones are toolchain-armv7-neon.cmake's.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(QM_CROSS_TRIPLE arm-linux-gnueabihf)
set(QM_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-cross.cmake)
