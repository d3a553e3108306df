# 32-bit ARMv7-A with NEON, hard float: the vector kernels that Android's
# armeabi-v7a builds run (the NDK turns NEON on for that ABI), built with
# Debian's armhf compiler, which leaves NEON off unless asked. Char unsigned
# and 4-byte pointers, as for armhf.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(QM_CROSS_TRIPLE arm-linux-gnueabihf)
set(QM_CROSS_QEMU qemu-arm)
set(CMAKE_C_FLAGS_INIT "-march=armv7-a -mfpu=neon -mfloat-abi=hard")
set(CMAKE_CXX_FLAGS_INIT "-march=armv7-a -mfpu=neon -mfloat-abi=hard")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-cross.cmake)
