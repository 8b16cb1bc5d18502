# SPDX-License-Identifier: MIT
# Configures and builds the layer tree with one fault (none, include, call)
# and checks the outcome: none must build; a fault must fail, with the
# compiler's or the linker's words for it in the output.
#
#   cmake -DFAULT=<fault> -DTREE=<dir> -DBINARY_DIR=<dir> -DPROJECT_CMAKE_DIR=<dir>
#         -DCXX=<compiler> -P BuildTree.cmake

file(REMOVE_RECURSE ${BINARY_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${TREE} -B ${BINARY_DIR} -DKW_LAYER_FAULT=${FAULT}
          -DKW_PROJECT_CMAKE_DIR=${PROJECT_CMAKE_DIR} -DCMAKE_CXX_COMPILER=${CXX}
  RESULT_VARIABLE configured OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "the tree does not configure:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR}
                RESULT_VARIABLE built OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(FAULT STREQUAL "none")
  if(NOT built EQUAL 0)
    message(FATAL_ERROR "the tree without a fault does not build:\n${out}")
  endif()
  message(STATUS "every include and call points down: built")
  return()
endif()
if(built EQUAL 0)
  message(FATAL_ERROR "the upward ${FAULT} was built:\n${out}")
endif()
if(FAULT STREQUAL "include")
  # GCC: "high/High.h: No such file or directory"; clang: "'high/High.h' file not found".
  set(expected "high/High.h(: No such file|' file not found)")
else()
  set(expected "undefined reference to [`']?highName")
endif()
if(NOT out MATCHES "${expected}")
  message(FATAL_ERROR "the build failed, but not on the upward ${FAULT}:\n${out}")
endif()
message(STATUS "the upward ${FAULT} is refused: ${CMAKE_MATCH_0}")
