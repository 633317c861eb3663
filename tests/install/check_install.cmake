# cmake -DBUILD=... -DSOURCE=... -DWORK=... -DGENERATOR=... -DC_COMPILER=... -DPKG_CONFIG=... -DJAVA=... -P this
#
# Installs the build, moves the install to WORK/prefix, then converts the sample with the caller of caller/, built once
# through the CMake package and once through pkg-config, and with examples/Convert.java against the installed jar. The
# README shows both callers, and must show them as they are here.

# The install is moved after it is made, since nothing in it may depend on where it was made.
set(staged "${WORK}/staged")
set(prefix "${WORK}/prefix")
set(caller "${CMAKE_CURRENT_LIST_DIR}/caller")
set(sample "${SOURCE}/examples/sample.pdf")
file(REMOVE_RECURSE "${staged}" "${prefix}" "${WORK}/cmake" "${WORK}/pkg-config" "${WORK}/output")
file(MAKE_DIRECTORY "${WORK}/pkg-config" "${WORK}/output")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${output}")
  endif()
endfunction()

# The output is a PDF file, and the callers succeed only when it conforms.
function(convert what)
  set(output "${WORK}/output/${what}.pdf")
  run("Converting with the ${what} caller" ${ARGN} "${sample}" "${output}")
  file(READ "${output}" header LIMIT 5 HEX)
  if(NOT header STREQUAL "255044462d") # %PDF-
    message(FATAL_ERROR "The ${what} caller wrote no PDF file to ${output}.")
  endif()
endfunction()

file(READ "${SOURCE}/README.md" readme)
foreach(shown "${caller}/convert.c" "${SOURCE}/examples/Convert.java")
  file(READ "${shown}" text)
  string(FIND "${readme}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "README.md does not show ${shown} as it is.")
  endif()
endforeach()

run("Installing" "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${staged}")
file(RENAME "${staged}" "${prefix}")
foreach(installed lib/libquarnel.so lib/libquarnel_com.so include/quarnel/quarnel.h include/quarnel/ocr_plugin.h
    lib/cmake/Quarnel/QuarnelConfig.cmake lib/pkgconfig/quarnel.pc share/java/quarnel.jar)
  if(NOT EXISTS "${prefix}/${installed}")
    message(FATAL_ERROR "The install lacks ${installed}.")
  endif()
endforeach()

run("Configuring through the CMake package" "${CMAKE_COMMAND}" -S "${caller}" -B "${WORK}/cmake" -G "${GENERATOR}"
  "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_PREFIX_PATH=${prefix}" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
run("Building through the CMake package" "${CMAKE_COMMAND}" --build "${WORK}/cmake")
convert(cmake "${WORK}/cmake/convert")

# pkg-config looks only in the install.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "PKG_CONFIG_LIBDIR=${prefix}/lib/pkgconfig" "PKG_CONFIG_PATH="
  "${PKG_CONFIG}" --cflags --libs quarnel RESULT_VARIABLE result OUTPUT_VARIABLE flags ERROR_VARIABLE flags)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know the installed quarnel:\n${flags}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
run("Building through pkg-config" "${C_COMPILER}" -Wall -Wextra -Wpedantic -Werror "${caller}/convert.c" ${flags}
  "-Wl,-rpath,${prefix}/lib" -o "${WORK}/pkg-config/convert")
convert(pkg-config "${WORK}/pkg-config/convert")

convert(java "${JAVA}" "-Djava.library.path=${prefix}/lib" -cp "${prefix}/share/java/quarnel.jar"
  "${SOURCE}/examples/Convert.java")
