# SPDX-License-Identifier: Apache-2.0
# A module is a folder of src/, built as one static library: pdf/objects becomes pdf_objects.

set(QUARNEL_GENERATED_DIR "${PROJECT_BINARY_DIR}/generated")
# The plug-in header carries the library's version, which a plug-in must report exactly.
configure_file("${PROJECT_SOURCE_DIR}/include/quarnel/ocr_plugin.h.in" "${QUARNEL_GENERATED_DIR}/quarnel/ocr_plugin.h" @ONLY)

# quarnel_module([USES module...] [LINKS library...] [GENERATED file...] [EXCEPT subfolder...])
#
# Builds every source file beneath the calling folder. USES names other modules, LINKS third-party libraries (whose
# headers stay private to the module), GENERATED files that a custom command of the calling folder writes.
function(quarnel_module)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "USES;LINKS;GENERATED;EXCEPT")
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REPLACE "/" "_" name "${folder}")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp)
  foreach(except IN LISTS arg_EXCEPT)
    list(FILTER sources EXCLUDE REGEX "/src/${folder}/${except}/")
  endforeach()

  add_library(${name} STATIC ${sources} ${arg_GENERATED})
  target_include_directories(${name} PUBLIC
    "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/include" "${QUARNEL_GENERATED_DIR}")
  target_link_libraries(${name} PUBLIC ${arg_USES} PRIVATE ${arg_LINKS})
  set_target_properties(${name} PROPERTIES OPTIMIZE_DEPENDENCIES ON)
  set_property(GLOBAL APPEND PROPERTY QUARNEL_MODULES ${folder})
endfunction()
