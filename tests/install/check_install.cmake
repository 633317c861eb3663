# SPDX-License-Identifier: Apache-2.0
# cmake -DBUILD=... -DSOURCE=... -DWORK=... -DGENERATOR=... -DC_COMPILER=... -DPKG_CONFIG=... -DREADELF=...
#       [-DJAVA=...] -P this
#
# Installs the build, moves the install to WORK/prefix, runs the installed quarnel-convert, then converts the sample
# with the caller of caller/, built once through the CMake package and once through pkg-config, and with
# examples/Convert.java against the installed jar. No program installed has a run path: the callers are built without
# LD_LIBRARY_PATH and run with it, as the README says. The libraries find their companions in their own folder, so a
# caller that names only the library and finds it by a path of its own also runs. The README shows both callers, and
# must show them as they are here. No program or library of the build tree has an empty element in its run path.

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
  run("Converting with the ${what} caller" "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${library_path}" ${ARGN}
    "${sample}" "${output}")
  file(READ "${output}" header LIMIT 5 HEX)
  if(NOT header STREQUAL "255044462d") # %PDF-
    message(FATAL_ERROR "The ${what} caller wrote no PDF file to ${output}.")
  endif()
endfunction()

set(library_path "${prefix}/lib")
set(shown_files "${caller}/convert.c")
if(JAVA)
  list(APPEND shown_files "${SOURCE}/examples/Convert.java")
endif()
file(READ "${SOURCE}/README.md" readme)
foreach(shown IN LISTS shown_files)
  file(READ "${shown}" text)
  # The README shows what follows the licence line.
  string(REGEX REPLACE "^[^\n]*SPDX-License-Identifier[^\n]*\n" "" text "${text}")
  string(FIND "${readme}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "README.md does not show ${shown} as it is.")
  endif()
endforeach()

run("Installing" "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${staged}")
file(RENAME "${staged}" "${prefix}")
set(wanted lib/libquarnel.so lib/Fonts/fonts.ini lib/libquarnel_com.so include/quarnel/quarnel.h include/quarnel/ocr_plugin.h
  lib/cmake/Quarnel/QuarnelConfig.cmake lib/pkgconfig/quarnel.pc bin/quarnel-convert share/man/man1/quarnel-convert.1
  share/doc/Quarnel/LICENSE share/doc/Quarnel/NOTICE)
if(JAVA)
  list(APPEND wanted lib/libquarnel_java.so share/java/quarnel.jar)
endif()
foreach(installed IN LISTS wanted)
  if(NOT EXISTS "${prefix}/${installed}")
    message(FATAL_ERROR "The install lacks ${installed}.")
  endif()
endforeach()

file(GLOB_RECURSE programs "${prefix}/bin/*" "${prefix}/lib/*.so*")
foreach(program IN LISTS programs)
  if(IS_SYMLINK "${program}")
    continue()
  endif()
  execute_process(COMMAND "${READELF}" --dynamic "${program}" OUTPUT_VARIABLE section)
  string(REGEX MATCHALL "\\(R[A-Z]*PATH\\)[^\n]*" lines "${section}")
  list(TRANSFORM lines REPLACE "^\\((R[A-Z]*PATH)\\)[^[]*\\[(.*)\\]$" "\\1 \\2" OUTPUT_VARIABLE paths)
  set(wanted_paths "")
  if(program MATCHES "/libquarnel(_java)?\\.so")
    set(wanted_paths "RUNPATH $ORIGIN")
  endif()
  if(NOT paths STREQUAL wanted_paths)
    message(FATAL_ERROR "${program} is installed with the run path '${paths}', not '${wanted_paths}'.")
  endif()
endforeach()

# An empty element of a run path stands for the working folder, where the loader would then look first.
file(GLOB built "${BUILD}/bin/*" "${BUILD}/lib/*.so*")
foreach(program IN LISTS built)
  if(IS_SYMLINK "${program}" OR IS_DIRECTORY "${program}")
    continue()
  endif()
  execute_process(COMMAND "${READELF}" --dynamic "${program}" OUTPUT_VARIABLE section ERROR_QUIET)
  string(REGEX MATCHALL "\\(R[A-Z]*PATH\\)[^\n]*" lines "${section}")
  foreach(line IN LISTS lines)
    if(line MATCHES "\\[(.*:)?\\]$" OR line MATCHES "\\[:" OR line MATCHES "::")
      message(FATAL_ERROR "${program} is built with an empty element in its run path: ${line}")
    endif()
  endforeach()
endforeach()

unset(ENV{LD_LIBRARY_PATH})
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${prefix}/lib" "${prefix}/bin/quarnel-convert" --version RESULT_VARIABLE result OUTPUT_VARIABLE version
  ERROR_VARIABLE version)
if(NOT result EQUAL 0 OR NOT version MATCHES "^quarnel-convert [0-9]+\\.[0-9]+\\.[0-9]+")
  message(FATAL_ERROR "The installed quarnel-convert --version gives ${result}:\n${version}")
endif()

# The installed fonts.ini gives a Mincho font that is not embedded the serif Noto CJK face, as the build tree's does;
# a library that does not find it beside itself takes the sans-serif one. The fixture is a page of one kanji in such a
# font.
set(mincho "${WORK}/output/mincho.pdf")
set(objects
  "<</Type/Catalog/Pages 2 0 R>>"
  "<</Type/Pages/Kids[3 0 R]/Count 1>>"
  "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Resources<</Font<</F1 5 0 R>>>>/Contents 4 0 R>>"
  "<</Length 34>>stream\nBT /F1 24 Tf 20 40 Td <88A0> Tj ET\nendstream"
  "<</Type/Font/Subtype/Type0/BaseFont/KozMinPr6N-Regular/Encoding/90ms-RKSJ-H/DescendantFonts[6 0 R]>>"
  "<</Type/Font/Subtype/CIDFontType0/BaseFont/KozMinPr6N-Regular/CIDSystemInfo<</Registry(Adobe)/Ordering(Japan1)/Supplement 6>>/FontDescriptor 7 0 R>>"
  "<</Type/FontDescriptor/FontName/KozMinPr6N-Regular/Flags 6/FontBBox[0 -120 1000 880]/ItalicAngle 0/Ascent 880/Descent -120/CapHeight 700/StemV 80>>")
set(pdf "%PDF-1.7\n")
set(xref "")
set(number 0)
foreach(object IN LISTS objects)
  math(EXPR number "${number} + 1")
  string(LENGTH "${pdf}" offset)
  string(LENGTH "${offset}" digits)
  math(EXPR padding "10 - ${digits}")
  string(REPEAT "0" ${padding} zeros)
  string(APPEND xref "${zeros}${offset} 00000 n \n")
  string(APPEND pdf "${number} 0 obj\n${object}\nendobj\n")
endforeach()
string(LENGTH "${pdf}" start)
math(EXPR size "${number} + 1")
string(APPEND pdf "xref\n0 ${size}\n0000000000 65535 f \n${xref}trailer\n<</Size ${size}/Root 1 0 R>>\nstartxref\n${start}\n%%EOF\n")
file(WRITE "${mincho}" "${pdf}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${prefix}/lib" "${prefix}/bin/quarnel-convert"
  "${mincho}" "${WORK}/output/mincho-a.pdf" RESULT_VARIABLE result OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT result EQUAL 0 OR NOT log MATCHES "Substitute font 'KozMinPr6N-Regular' with 'NotoSerifCJKjp-Regular'\\.")
  message(FATAL_ERROR "The installed quarnel-convert gives ${result} for a Mincho font that is not embedded:\n${log}")
endif()

# A library found through a link in another folder still takes its companions, fonts.ini among them, from beside the
# file that the link names.
set(linked "${WORK}/linked")
file(REMOVE_RECURSE "${linked}")
file(MAKE_DIRECTORY "${linked}")
file(GLOB library_files "${prefix}/lib/libquarnel.so.*.*.*")
file(REAL_PATH "${library_files}" library_file)
file(CREATE_LINK "${library_file}" "${linked}/libquarnel.so.1" SYMBOLIC)
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${linked}:${prefix}/lib" "PDF_TRACE_OUTPUT=${linked}/trace.csv"
  "${prefix}/bin/quarnel-convert" --version OUTPUT_QUIET ERROR_QUIET)
file(READ "${linked}/trace.csv" trace)
string(FIND "${trace}" "Module file:     ${library_file}\"" at)
if(at EQUAL -1)
  message(FATAL_ERROR "Loaded through ${linked}/libquarnel.so.1, the library does not name ${library_file} as its file:\n${trace}")
endif()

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
  -o "${WORK}/pkg-config/convert")
convert(pkg-config "${WORK}/pkg-config/convert")

if(JAVA)
  convert(java "${JAVA}" -cp "${prefix}/share/java/quarnel.jar" "${SOURCE}/examples/Convert.java")
endif()

set(library_path "")
run("Building with only the library named" "${C_COMPILER}" "${caller}/convert.c" "-I${prefix}/include" "-L${prefix}/lib"
  -lquarnel "-Wl,-rpath,${prefix}/lib" -o "${WORK}/pkg-config/named")
convert(named "${WORK}/pkg-config/named")
if(JAVA)
  convert(java-path "${JAVA}" "-Djava.library.path=${prefix}/lib" -cp "${prefix}/share/java/quarnel.jar"
    "${SOURCE}/examples/Convert.java")
endif()
