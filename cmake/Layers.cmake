# SPDX-License-Identifier: MIT
# One static library per layer, that links only the layers below it:
#
#   kw_layer(<name> SOURCE_ROOT <dir> [BELOW <layer>...])
#
# makes kw<name> of <dir>/<name>/*.cpp, linked to kw<below> for each layer
# named. What holds the order:
#   - the include root: a folder of the build tree that holds a link to the
#     layer's own sources and nothing else, so a layer sees through its
#     include path only itself and the roots its lower layers pass on;
#     "upper/File.h" is not found there;
#   - the link check kw<name>_link_check, built in every build: a program
#     that links every object of the layer whole with only the layers below
#     it, so a call into a layer above is an undefined reference. (A static
#     library alone would not refuse it: the linker takes a symbol from any
#     object the program already pulled in.)
function(kw_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SOURCE_ROOT" "BELOW")
  if(NOT arg_SOURCE_ROOT)
    message(FATAL_ERROR "kw_layer(${name}): give SOURCE_ROOT")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${arg_SOURCE_ROOT}/${name}/*.cpp)
  if(NOT sources)
    message(FATAL_ERROR "kw_layer(${name}): no sources in ${arg_SOURCE_ROOT}/${name}")
  endif()
  add_library(kw${name} STATIC ${sources})

  set(root ${CMAKE_CURRENT_BINARY_DIR}/include-roots/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${arg_SOURCE_ROOT}/${name} ${root}/${name} SYMBOLIC)
  target_include_directories(kw${name} PUBLIC ${root})
  foreach(below IN LISTS arg_BELOW)
    target_link_libraries(kw${name} PUBLIC kw${below})
  endforeach()

  set(check_main ${CMAKE_CURRENT_BINARY_DIR}/include-roots/link-check-main.cpp)
  if(NOT EXISTS ${check_main})
    file(WRITE ${check_main} "int main() { return 0; }\n")
  endif()
  add_executable(kw${name}_link_check ${check_main})
  target_link_libraries(kw${name}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,kw${name}>")
endfunction()

# Every layer of a layer order (cmake/LayerOrder.cmake's variables) at once.
function(kw_layers source_root)
  foreach(layer IN LISTS KW_LAYERS)
    kw_layer(${layer} SOURCE_ROOT ${source_root} BELOW ${KW_LAYER_BELOW_${layer}})
  endforeach()
endfunction()
