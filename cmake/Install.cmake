# SPDX-License-Identifier: MIT
# Install layout: the program, its manual page and its documentation, laid out
# the way a distribution package expects under any prefix.
include(GNUInstallDirs)

install(TARGETS kestrelwave RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package, cmake --install --strip) also drops the
# compiler's .comment and the .note section, as Debian's own stripping does.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:kestrelwave>\"
    COMMAND_ERROR_IS_FATAL ANY)
endif()")

# The manual page in the tree carries no version, so it never goes stale; the
# installed copy gets the project version stamped in and is gzipped, as man
# pages under share/man normally are.
set(KW_MAN_SOURCE ${PROJECT_SOURCE_DIR}/docs/kestrelwave.1)
set(KW_MAN_OUTPUT ${PROJECT_BINARY_DIR}/docs/kestrelwave.1)
find_program(KW_GZIP gzip)
if(KW_GZIP)
  set(KW_MAN_INSTALLED ${KW_MAN_OUTPUT}.gz)
else()
  set(KW_MAN_INSTALLED ${KW_MAN_OUTPUT})
endif()
add_custom_command(
  OUTPUT ${KW_MAN_INSTALLED}
  COMMAND ${CMAKE_COMMAND}
          -DKW_MAN_SOURCE=${KW_MAN_SOURCE}
          -DKW_MAN_OUTPUT=${KW_MAN_OUTPUT}
          -DKW_VERSION=${PROJECT_VERSION}
          -DKW_GZIP=${KW_GZIP}
          -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
  DEPENDS ${KW_MAN_SOURCE} ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
  COMMENT "Generating manual page kestrelwave(1)"
  VERBATIM)
add_custom_target(kw_man_page ALL DEPENDS ${KW_MAN_INSTALLED})
install(FILES ${KW_MAN_INSTALLED} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# A plain install carries the licence as it is; the Debian package has it in
# debian/copyright instead and turns this off.
option(KW_INSTALL_LICENSE "Install LICENSE into the documentation folder" ON)
if(KW_INSTALL_LICENSE)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
  set(KW_LICENSE_FILE ${CMAKE_INSTALL_FULL_DOCDIR}/LICENSE)
else()
  set(KW_LICENSE_FILE ${CMAKE_INSTALL_FULL_DOCDIR}/copyright)
endif()
# The title page names where the licence is installed, within its 69
# columns: a prefix too long for that leaves the path out.
set(KW_LICENSE_NOTICE "WARRANTY; see ${KW_LICENSE_FILE} for details.")
string(LENGTH "${KW_LICENSE_NOTICE}" kw_length)
if(kw_length GREATER 69)
  set(KW_LICENSE_NOTICE "WARRANTY; see ${KW_LICENSE_FILE}")
  string(LENGTH "${KW_LICENSE_NOTICE}" kw_length)
endif()
if(kw_length GREATER 69 OR KW_LICENSE_NOTICE MATCHES "[\"\\\\]")
  set(KW_LICENSE_NOTICE "WARRANTY; see the licence installed with it for details.")
endif()
configure_file(${PROJECT_SOURCE_DIR}/src/shell/LicenceNotice.h.in
               ${PROJECT_BINARY_DIR}/generated/shell/LicenceNotice.h @ONLY)
