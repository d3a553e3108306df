# Shared body of the Debian cross toolchains: QM_CROSS_TRIPLE names the
# target, QM_CROSS_QEMU the user-mode emulator that runs its programs here.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${QM_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QM_CROSS_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${QM_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# CTest runs every target program through the emulator, with the target's
# own loader and libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR ${QM_CROSS_QEMU} -L /usr/${QM_CROSS_TRIPLE})
