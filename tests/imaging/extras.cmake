# SPDX-License-Identifier: Apache-2.0
# The scripted OCR plug-in and its defective variants, in a folder of their own.
set(ocr_plugin_dir "${CMAKE_CURRENT_BINARY_DIR}/ocr_plugins")
# The overlong one is named by 80 letters, one more than a plug-in name may have.
foreach(variant scripted incomplete outdated plain overlong uninstalled)
  add_library(ocr_${variant} MODULE imaging/ocr/scripted_plugin.cc)
  target_include_directories(ocr_${variant} PRIVATE "${PROJECT_SOURCE_DIR}/include" "${QUARNEL_GENERATED_DIR}")
  string(TOUPPER ${variant} macro)
  set(name ${variant})
  if(variant STREQUAL "overlong")
    string(REPEAT "o" 80 name)
  endif()
  target_compile_definitions(ocr_${variant} PRIVATE VARIANT_${macro} PLUGIN_NAME="${name}")
  set_target_properties(ocr_${variant} PROPERTIES PREFIX "" SUFFIX .ocr LIBRARY_OUTPUT_DIRECTORY "${ocr_plugin_dir}")
  add_dependencies(imaging_test ocr_${variant})
endforeach()
add_dependencies(imaging_test quarnel ocr_tesseract)
target_link_libraries(imaging_test PRIVATE converter)
set_source_files_properties(imaging/ocr/ocr_test.cpp PROPERTIES COMPILE_DEFINITIONS
  "OCR_PLUGIN_DIR=\"${ocr_plugin_dir}\";OCR_EXAMPLE_PLUGIN=\"$<TARGET_FILE:ocr_tesseract>\";QUARNEL_LIBRARY=\"$<TARGET_FILE:quarnel>\"")
