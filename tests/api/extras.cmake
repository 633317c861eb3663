add_test(NAME public_error_codes COMMAND "${CMAKE_COMMAND}" -E compare_files
  "${QUARNEL_GENERATED_DIR}/base/public_error_codes.h" "${PROJECT_SOURCE_DIR}/include/quarnel/error_codes.h")
