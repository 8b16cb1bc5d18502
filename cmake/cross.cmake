# SPDX-License-Identifier: MIT
# Cross build with a Debian cross compiler (g++-<triplet>) against a sysroot
# of the target's own Debian packages (scripts/sysroot.sh), so that the
# machine's dpkg never needs the target architecture. The presets name the
# target:
#   KW_CROSS_ARCH     its Debian architecture; dpkg-architecture gives the rest
#   KW_CROSS_QEMU     the qemu-user program the test programs run under
#   KW_CROSS_SYSROOT  the sysroot (default: build/sysroots/<arch> of the tree)
# try_compile projects get the toolchain file again, and need the target too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KW_CROSS_ARCH KW_CROSS_QEMU KW_CROSS_SYSROOT)

function(kw_cross_value name out)
  execute_process(COMMAND dpkg-architecture -a${KW_CROSS_ARCH} -q${name}
                  OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  COMMAND_ERROR_IS_FATAL ANY)
  set(${out} ${value} PARENT_SCOPE)
endfunction()
kw_cross_value(DEB_HOST_GNU_TYPE KW_CROSS_GNU_TYPE)    # i686-linux-gnu: the toolchain's prefix
kw_cross_value(DEB_HOST_MULTIARCH KW_CROSS_MULTIARCH)  # i386-linux-gnu: the libraries' folder
kw_cross_value(DEB_HOST_GNU_CPU KW_CROSS_CPU)

if(NOT KW_CROSS_SYSROOT)
  get_filename_component(KW_CROSS_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../build/sysroots/${KW_CROSS_ARCH} ABSOLUTE)
endif()
if(NOT EXISTS ${KW_CROSS_SYSROOT}/usr/include/${KW_CROSS_MULTIARCH})
  message(FATAL_ERROR "no ${KW_CROSS_ARCH} sysroot in ${KW_CROSS_SYSROOT}: scripts/sysroot.sh ${KW_CROSS_ARCH} makes it")
endif()

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${KW_CROSS_CPU})
set(CMAKE_C_COMPILER ${KW_CROSS_GNU_TYPE}-gcc)
set(CMAKE_CXX_COMPILER ${KW_CROSS_GNU_TYPE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${KW_CROSS_MULTIARCH})
set(CMAKE_SYSROOT ${KW_CROSS_SYSROOT})

# Libraries and headers of the target only; programs (pkg-config,
# dpkg-buildflags) from the build machine.
set(CMAKE_FIND_ROOT_PATH ${KW_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR}
    ${KW_CROSS_SYSROOT}/usr/lib/${KW_CROSS_MULTIARCH}/pkgconfig:${KW_CROSS_SYSROOT}/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${KW_CROSS_SYSROOT})

# The loader, the libraries, the C library's converters and the locales come
# from the sysroot: qemu looks up every path there first. i386 too, though
# the processor runs it: this machine has no i386 loader of its own.
find_program(KW_QEMU NAMES ${KW_CROSS_QEMU}-static ${KW_CROSS_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KW_QEMU} -L ${KW_CROSS_SYSROOT})
