# Cross building for 64-bit ARM with Debian's cross compiler, against the
# arm64 libraries multiarch installs beside the host's (Qt's, libjpeg's)
# and Qt's host tools; the tests run under qemu-user (./dev test-arm64).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The arm64 C library multiarch installs, the one the libraries were built
# against (the cross compiler's own, older, hangs their threads).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)
# moc, rcc and uic of the host's Qt.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
