# Checks that #include lines run with the layers of the library:
#   platform <- foundation <- (bulkdef, converters) <- bulkview
# A file may include headers of its own layer and of the layers below it.
# Bulk views reach the definitions only in the filter factory and never
# include a converter header. A header outside an internal/ folder never
# includes one inside (hosts get only the public headers), and neither do the
# examples. Unit tests beside the code obey the layer of their folder, with
# the test-support headers they include counted as their own lines; tests in
# tests/integration/ and the benchmarks may include every layer.
#
# Usage: cmake -DSOURCE_DIR=<root of the tree> -P check_layers.cmake

cmake_minimum_required(VERSION 3.25)

set(allowed_platform platform)
set(allowed_foundation platform foundation)
set(allowed_bulkdef platform foundation bulkdef)
set(allowed_converters platform foundation converters)
set(allowed_bulkview platform foundation bulkview)

# The layer of a path below zel/ ("" for the top: zel/export.h and the
# umbrella header belong to none and may be included by all).
function(layer_of path out)
  if(path MATCHES "^zel/(platform|foundation|bulkdef|converters|bulkview)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# The quoted includes of a file; test-support headers are followed so that
# what they include counts for the file that includes them.
function(includes_of file out)
  set(result)
  set(pending ${file})
  set(seen)
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    file(STRINGS ${SOURCE_DIR}/${current} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        set(target ${CMAKE_MATCH_1})
        if(target MATCHES "^support/")
          list(APPEND pending tests/${target})
        elseif(target MATCHES "^zel/")
          list(APPEND result ${target})
        endif()
      endif()
    endforeach()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/zel/*.h ${SOURCE_DIR}/zel/*.cpp ${SOURCE_DIR}/examples/*.cpp ${SOURCE_DIR}/examples/*.h)

set(failures 0)
foreach(source IN LISTS sources)
  layer_of(${source} layer)
  includes_of(${source} included)
  set(is_public_header FALSE)
  if(source MATCHES "\\.h$" AND NOT source MATCHES "/internal/")
    set(is_public_header TRUE)
  endif()
  foreach(target IN LISTS included)
    layer_of(${target} target_layer)
    set(problem "")
    if(layer STREQUAL "bulkview" AND target_layer STREQUAL "bulkdef")
      if(NOT source MATCHES "^zel/bulkview/filters/filter_factory(_test)?\\.(h|cpp)$")
        set(problem "bulk views reach the definitions only in the filter factory")
      endif()
    elseif(layer AND target_layer AND NOT target_layer IN_LIST allowed_${layer})
      set(problem "the ${layer} layer may not include the ${target_layer} layer")
    endif()
    if(target MATCHES "/internal/" AND (is_public_header OR source MATCHES "^examples/"))
      set(problem "a public header or an example includes an internal header")
    endif()
    if(problem)
      message(NOTICE "layering: ${source}: #include \"${target}\": ${problem}")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()

list(LENGTH sources checked)
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) run against the layers")
endif()
message(STATUS "${checked} files include along the layers")
