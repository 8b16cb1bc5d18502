# Install layout: the program, its manual page and its documentation, laid out
# the way a distribution package expects under any prefix.
include(GNUInstallDirs)

install(TARGETS kestrelwave RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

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

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Debian wants the licence as share/doc/<package>/copyright. Only the package
# gets that copy: a plain cmake --install skips EXCLUDE_FROM_ALL components.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME copyright COMPONENT debian EXCLUDE_FROM_ALL)

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
