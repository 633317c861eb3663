# SPDX-License-Identifier: Apache-2.0
add_test(NAME public_error_codes COMMAND "${CMAKE_COMMAND}" -E compare_files
  "${QUARNEL_GENERATED_DIR}/base/public_error_codes.h" "${PROJECT_SOURCE_DIR}/include/quarnel/error_codes.h")

# A virtual machine cannot load a library that is built with sanitizers.
if(QUARNEL_JAVA AND NOT QUARNEL_SANITIZE)
  set(java "${Java_JAVA_EXECUTABLE}" -ea -Xcheck:jni -Duser.timezone=Asia/Kolkata
    "-Djava.library.path=$<TARGET_FILE_DIR:quarnel>" -cp "${PROJECT_BINARY_DIR}/lib/quarnel.jar")
  set(sample "${PROJECT_SOURCE_DIR}/examples/sample.pdf")
  add_test(NAME java COMMAND ${java} "${CMAKE_CURRENT_LIST_DIR}/java/BindingTest.java" "${sample}"
    "${PROJECT_SOURCE_DIR}/src/api/settings.def")
  add_test(NAME java_example COMMAND ${java} "${PROJECT_SOURCE_DIR}/examples/Convert.java" "${sample}" java-example.pdf)
  set_tests_properties(java java_example PROPERTIES
    FAIL_REGULAR_EXPRESSION "WARNING" ENVIRONMENT "XDG_CACHE_HOME=${PROJECT_BINARY_DIR}/cache;LC_ALL=C.UTF-8")

  # The library's temporary files go to a folder of their own, which the test watches.
  set(java_temp "${CMAKE_CURRENT_BINARY_DIR}/java_stream_failure")
  file(MAKE_DIRECTORY "${java_temp}")
  add_test(NAME java_stream_failure
    COMMAND ${java} "${CMAKE_CURRENT_LIST_DIR}/java/StreamFailureTest.java" "${sample}" "${java_temp}")
  set_tests_properties(java_stream_failure PROPERTIES FAIL_REGULAR_EXPRESSION "WARNING"
    ENVIRONMENT "XDG_CACHE_HOME=${PROJECT_BINARY_DIR}/cache;LC_ALL=C.UTF-8;TMPDIR=${java_temp}")
endif()

# The command line, run as its users run it.
add_dependencies(api_test quarnel-convert)
target_compile_definitions(api_test PRIVATE QUARNEL_CONVERT="$<TARGET_FILE:quarnel-convert>")

# Where the library loads its dependencies at their first call, a test starts conversions without each of them.
if(QUARNEL_LAZY_BINDING)
  target_compile_definitions(api_test PRIVATE QUARNEL_TEST_LAZY_LIBRARIES)
endif()

# A host that loads the library, converts and unloads it again, round after round, as hosts of plug-ins do.
find_package(Threads REQUIRED)
add_executable(library_unload_test "${CMAKE_CURRENT_LIST_DIR}/unload/unload.c")
target_link_libraries(library_unload_test PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
add_dependencies(library_unload_test quarnel)
add_test(NAME library_unload COMMAND library_unload_test "$<TARGET_FILE:quarnel>"
  "${PROJECT_SOURCE_DIR}/examples/sample.pdf" library-unload.pdf library-unload.log)
set_tests_properties(library_unload PROPERTIES ENVIRONMENT "${test_environment}")
