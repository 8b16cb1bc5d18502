# The Debian package (cpack -G DEB from the build directory). Its name, version
# and contents come from the project and its install rules; the runtime
# dependencies are worked out by dpkg-shlibdeps from the installed binary, so
# they follow whatever libraries the build actually links (the spooler
# library, opened at run time, is named by hand below).
set(KW_PACKAGE_MAINTAINER "Kestrelwave Optics <maintainers@kestrelwave.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

# Debian wants, in share/doc/<package>, the changelog gzipped and the licence
# as a machine-readable copyright file. Only the package gets them: a plain
# cmake --install skips EXCLUDE_FROM_ALL components.
if(KW_GZIP)
  set(KW_CHANGELOG_SOURCE ${PROJECT_SOURCE_DIR}/packaging/changelog)
  set(KW_CHANGELOG ${PROJECT_BINARY_DIR}/packaging/changelog)
  add_custom_command(
    OUTPUT ${KW_CHANGELOG}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${KW_CHANGELOG_SOURCE} ${KW_CHANGELOG}
    # -n: no name or time stamp inside, so the same changelog gives the same bytes.
    COMMAND ${KW_GZIP} -9 -n -f ${KW_CHANGELOG}
    DEPENDS ${KW_CHANGELOG_SOURCE}
    COMMENT "Compressing the package changelog"
    VERBATIM)
  add_custom_target(kw_package_changelog ALL DEPENDS ${KW_CHANGELOG}.gz)
  install(FILES ${KW_CHANGELOG}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
else()
  message(STATUS "gzip not found: the package gets no changelog")
endif()

# The copyright file is made from LICENSE, so the two cannot drift apart: the
# holder from its Copyright line, the licence text from "Permission" on,
# indented, with "." for an empty line.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE KW_LICENCE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
if(NOT KW_LICENCE MATCHES "\nCopyright \\(c\\) ([^\n]+)\n")
  message(FATAL_ERROR "LICENSE: no \"Copyright (c)\" line")
endif()
set(KW_COPYRIGHT ${CMAKE_MATCH_1})
string(FIND "${KW_LICENCE}" "Permission is hereby granted" KW_LICENCE_START)
if(KW_LICENCE_START LESS 0)
  message(FATAL_ERROR "LICENSE: no \"Permission is hereby granted\" text")
endif()
string(SUBSTRING "${KW_LICENCE}" ${KW_LICENCE_START} -1 KW_LICENCE_TEXT)
string(STRIP "${KW_LICENCE_TEXT}" KW_LICENCE_TEXT)
string(REPLACE "\n\n" "\n.\n" KW_LICENCE_TEXT "${KW_LICENCE_TEXT}")
string(REPLACE "\n" "\n " KW_LICENCE_TEXT " ${KW_LICENCE_TEXT}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrelwave)
set(CPACK_PACKAGE_VENDOR "Kestrelwave Optics")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KW_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "full-screen calculator for focusing a Gaussian laser beam with a thin lens")
set(CPACK_PACKAGE_DESCRIPTION
    "Kestrelwave Optics computes where a Gaussian laser beam forms its new waist
after a thin lens, how large that waist is, and how its place compares with
the geometrical image of the incoming waist and with the focal point of the
lens: for one set of inputs, or as paged tables over a range of distances to
the beam waist or of lens EFLs, optionally printed as a dated hardcopy through
CUPS, to a printer device or to a file.
.
It runs full screen in an 80x25 terminal and is driven from the keyboard.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KW_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The spooler library is opened at run time, not linked, so dpkg-shlibdeps
# cannot see it; cpack adds what it finds to this. 2.2 has every function
# platform/CupsLibrary.cpp looks up.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcups2 (>= 2.2)")
# Printing to a queue needs a CUPS scheduler somewhere; a device or a file
# does not, so the scheduler is only suggested.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups")

# One package from two install components: the normal files and the Debian
# changelog and copyright file (the licence component stays out).
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

include(CPack)
