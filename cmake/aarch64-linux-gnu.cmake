# Cross build for arm64 with Debian's cross toolchain and the arm64 -dev
# packages installed beside the native ones (dpkg --add-architecture arm64).
# Test programs run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Libraries and headers of the target only; programs (pkg-config, cpack,
# dpkg-shlibdeps) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} /)

# The loader and libraries come from the multi-arch libc6:arm64 in /lib and
# /usr/lib/aarch64-linux-gnu. (Pointing qemu at the cross toolchain's copy
# with -L instead makes the first new thread hang.)
find_program(KW_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KW_QEMU_AARCH64})

# The Debian architecture of the package.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
