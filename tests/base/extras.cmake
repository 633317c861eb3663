# SPDX-License-Identifier: Apache-2.0
# The lazy-library test loads zlib, and compares what it finds with the linked functions.
target_link_libraries(base_test PRIVATE ZLIB::ZLIB)
# Where the library's own dependencies are loaded on first call, the test also calls an entry point made for a library
# that cannot be found.
if(QUARNEL_LAZY_BINDING)
  set(missing_entries "${QUARNEL_GENERATED_DIR}/lazy/missing_library_test.cpp")
  add_custom_command(OUTPUT "${missing_entries}"
    COMMAND "${PYTHON_PROGRAM}" "${PROJECT_SOURCE_DIR}/scripts/generate_lazy_bindings.py" missing_library_test
      libquarnel-no-such-library.so.1 "${CMAKE_CURRENT_LIST_DIR}/missing_library.txt" "${missing_entries}"
    DEPENDS "${PROJECT_SOURCE_DIR}/scripts/generate_lazy_bindings.py" "${CMAKE_CURRENT_LIST_DIR}/missing_library.txt"
    VERBATIM)
  target_sources(base_test PRIVATE "${missing_entries}")
  target_compile_definitions(base_test PRIVATE QUARNEL_TEST_MISSING_LIBRARY)
endif()
# Where those libraries are linked as usual, a test holds that every function of theirs that the library or a program of
# the build calls is in its list, so that the build that loads them at their first call links too.
if(NOT QUARNEL_LAZY_BINDING)
  find_program(NM_PROGRAM nm REQUIRED)
  get_property(lazy_tables GLOBAL PROPERTY QUARNEL_LAZY_TABLES)
  add_test(NAME lazy_lists COMMAND "${PYTHON_PROGRAM}" "${CMAKE_CURRENT_LIST_DIR}/check_lazy_lists.py" "${NM_PROGRAM}"
    "${PROJECT_SOURCE_DIR}/src/platform/lazy" ${lazy_tables} -- $<TARGET_FILE:quarnel> $<TARGET_FILE_DIR:base_test>)
endif()
