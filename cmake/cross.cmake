# Cross build with a Debian cross toolchain (crossbuild-essential-<arch>) and
# the target's -dev packages installed beside the native ones through
# multi-arch (dpkg --add-architecture <arch>). The presets name the target:
#   KW_CROSS_ARCH  its Debian architecture; dpkg-architecture gives the rest
#   KW_CROSS_QEMU  the qemu-user program the test programs run under; empty
#                  where this machine runs the target's code itself
# try_compile projects get the toolchain file again, and need the target too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KW_CROSS_ARCH KW_CROSS_QEMU)

function(kw_cross_value name out)
  execute_process(COMMAND dpkg-architecture -a${KW_CROSS_ARCH} -q${name}
                  OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  COMMAND_ERROR_IS_FATAL ANY)
  set(${out} ${value} PARENT_SCOPE)
endfunction()
kw_cross_value(DEB_HOST_GNU_TYPE KW_CROSS_GNU_TYPE)    # i686-linux-gnu: the toolchain's prefix
kw_cross_value(DEB_HOST_MULTIARCH KW_CROSS_MULTIARCH)  # i386-linux-gnu: the libraries' folder
kw_cross_value(DEB_HOST_GNU_CPU KW_CROSS_CPU)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${KW_CROSS_CPU})
set(CMAKE_C_COMPILER ${KW_CROSS_GNU_TYPE}-gcc)
set(CMAKE_CXX_COMPILER ${KW_CROSS_GNU_TYPE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${KW_CROSS_MULTIARCH})

# Libraries and headers of the target only; programs (pkg-config,
# dpkg-buildflags) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KW_CROSS_GNU_TYPE} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${KW_CROSS_MULTIARCH}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} /)

# The loader and libraries come from the multi-arch libc6:<arch> in /lib and
# /usr/lib/<multiarch>. (Pointing qemu at the cross toolchain's copy with -L
# instead makes the first new thread hang.)
if(KW_CROSS_QEMU)
  find_program(KW_QEMU NAMES ${KW_CROSS_QEMU}-static ${KW_CROSS_QEMU} REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KW_QEMU})
endif()
