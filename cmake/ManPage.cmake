# SPDX-License-Identifier: MIT
# Build step for the manual page (run with cmake -P): stamps the project
# version into the source field of .TH and gzips the result when gzip exists.
#   -DKW_MAN_SOURCE=<page in the tree> -DKW_MAN_OUTPUT=<page in the build tree>
#   -DKW_VERSION=<project version> [-DKW_GZIP=<gzip program>]
file(READ ${KW_MAN_SOURCE} page)
string(REGEX REPLACE "(\n\\.TH [^\n]*)\"Kestrelwave Optics\"" "\\1\"Kestrelwave Optics ${KW_VERSION}\""
       stamped "${page}")
if(stamped STREQUAL page)
  message(FATAL_ERROR "${KW_MAN_SOURCE}: no \"Kestrelwave Optics\" source field on the .TH line")
endif()
file(WRITE ${KW_MAN_OUTPUT} "${stamped}")
if(KW_GZIP)
  # -n: no name or time stamp inside, so the same page gives the same bytes.
  execute_process(COMMAND ${KW_GZIP} -9 -n -f ${KW_MAN_OUTPUT} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip of ${KW_MAN_OUTPUT} failed: ${status}")
  endif()
endif()
