# Fails when a file under SOURCE_DIR/src includes a folder that is not below
# its own. The order, top down (the README's code map):
#   main.cpp > shell, script > modes > model > console
#   platform > console
# A folder may include itself and the folders below it; shell and script are
# side by side and include neither the other.
#
#   cmake -DSOURCE_DIR=<tree> -P CheckLayers.cmake

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "give -DSOURCE_DIR=<the tree that holds src/>")
endif()

set(below_main shell script modes model console platform)
set(below_shell modes model console)
set(below_script modes model console)
set(below_modes model console)
set(below_model console)
set(below_console "")
set(below_platform console)

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h.in)
set(problems 0)
foreach(file IN LISTS files)
  if(file MATCHES "/")
    string(REGEX REPLACE "/.*" "" folder "${file}")
  else()
    set(folder main)
  endif()
  if(NOT DEFINED below_${folder})
    message(SEND_ERROR "src/${file}: the folder '${folder}' has no place in the layer order")
    math(EXPR problems "${problems} + 1")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/src/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
    if(NOT included MATCHES "/")
      continue()
    endif()
    string(REGEX REPLACE "/.*" "" target "${included}")
    if(target STREQUAL folder)
      continue()
    endif()
    list(FIND below_${folder} ${target} found)
    if(found EQUAL -1)
      message(SEND_ERROR "src/${file} includes ${included}: ${target}/ is not below ${folder}")
      math(EXPR problems "${problems} + 1")
    endif()
  endforeach()
endforeach()
if(problems GREATER 0)
  message(FATAL_ERROR "${problems} include(s) against the layer order")
endif()
list(LENGTH files count)
message(STATUS "${count} files, every include points down")
