# Cross building the core alone (no window) for another 64-bit Debian
# architecture with Debian's cross compiler and its C library, the tests
# run under qemu-user:
#   cmake -S . -B build-riscv64 -G Ninja -DSERIES_TABLE_UI=OFF \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/cross-core.cmake \
#     -DCROSS_TRIPLET=riscv64-linux-gnu -DCROSS_QEMU=riscv64
# with g++-riscv64-linux-gnu (or g++-s390x-linux-gnu and s390x), qemu-user
# and googletest installed.
set(CMAKE_SYSTEM_NAME Linux)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${CROSS_TRIPLET}")
set(CMAKE_CXX_COMPILER ${CROSS_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CROSS_QEMU} -L /usr/${CROSS_TRIPLET})
