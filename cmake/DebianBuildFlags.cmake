# SPDX-License-Identifier: MIT
# The compiler and linker flags Debian builds its packages with, as
# dpkg-buildflags gives them, with every hardening feature turned on: stack
# protector, _FORTIFY_SOURCE, RELRO with BIND_NOW, PIE (GCC's default on
# Debian). They come after the build type's flags, so their -O2 is the one
# that counts.
find_program(KW_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT KW_DPKG_BUILDFLAGS)
  message(FATAL_ERROR "KW_DEBIAN_BUILD_FLAGS needs dpkg-buildflags (Debian package dpkg-dev)")
endif()

# A cross build asks for the flags of its target architecture.
set(KW_DPKG_HOST_ARCH)
if(KW_CROSS_ARCH)
  set(KW_DPKG_HOST_ARCH DEB_HOST_ARCH=${KW_CROSS_ARCH})
endif()

function(kw_dpkg_buildflag name out)
  # Run from the source tree, so that its -ffile-prefix-map maps the sources
  # to "." and the binary does not depend on where it was built.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all $ENV{DEB_BUILD_MAINT_OPTIONS}" ${KW_DPKG_HOST_ARCH}
            ${KW_DPKG_BUILDFLAGS} --get ${name}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE flags
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${name} failed: ${status}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

kw_dpkg_buildflag(CPPFLAGS KW_DEB_CPPFLAGS)
kw_dpkg_buildflag(CXXFLAGS KW_DEB_CXXFLAGS)
kw_dpkg_buildflag(LDFLAGS KW_DEB_LDFLAGS)
add_compile_options(${KW_DEB_CPPFLAGS} ${KW_DEB_CXXFLAGS})
add_link_options(${KW_DEB_LDFLAGS})
message(STATUS "Debian build flags: ${KW_DEB_CPPFLAGS} ${KW_DEB_CXXFLAGS}; link: ${KW_DEB_LDFLAGS}")
