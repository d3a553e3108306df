# 64-bit ARM Linux, as Debian's arm64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QM_CROSS_TRIPLE aarch64-linux-gnu)
set(QM_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-cross.cmake)
