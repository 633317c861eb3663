# SPDX-License-Identifier: Apache-2.0
# The lazy-library test loads zlib, and compares what it finds with the linked functions.
target_link_libraries(base_test PRIVATE ZLIB::ZLIB)
# Where the library's own dependencies are loaded on first call, the test also calls an entry point made for a library
# that cannot be found, and those made for a library of its own.
if(QUARNEL_LAZY_BINDING)
  # quarnel_test_entries(NAME LIBRARY): the entry points that NAME.txt lists, of the library that LIBRARY names.
  function(quarnel_test_entries name library)
    set(entries "${QUARNEL_GENERATED_DIR}/lazy/${name}_test.cpp")
    add_custom_command(OUTPUT "${entries}"
      COMMAND "${PYTHON_PROGRAM}" "${PROJECT_SOURCE_DIR}/scripts/generate_lazy_bindings.py" ${name}_test "${library}"
        "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${name}.txt" "${entries}"
      DEPENDS "${PROJECT_SOURCE_DIR}/scripts/generate_lazy_bindings.py" "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${name}.txt"
      VERBATIM)
    target_sources(base_test PRIVATE "${entries}")
  endfunction()
  quarnel_test_entries(missing_library libquarnel-no-such-library.so.1)
  # A library of the test's own, loaded by its path and never linked, whose functions give back their arguments. Each
  # of its two functions has a table of its own, so that each is called first.
  add_library(lazy_probe SHARED "${CMAKE_CURRENT_LIST_DIR}/lazy_probe.c")
  set_target_properties(lazy_probe PROPERTIES C_VISIBILITY_PRESET default)
  add_dependencies(base_test lazy_probe)
  quarnel_test_entries(lazy_probe_fixed $<TARGET_FILE:lazy_probe>)
  quarnel_test_entries(lazy_probe_variadic $<TARGET_FILE:lazy_probe>)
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
