# SPDX-License-Identifier: Apache-2.0
# cmake -DREADELF=... -DNM=... -DLIBRARY=... -DORDER=... -P this
#
# The library's code is one section, .text, as profilers and debuggers expect of a library (valgrind names no object
# for code outside it), and it begins with the functions of the order file: the first of them that the library
# defines lies in the first 64 KB of it.

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${READELF}" -SW "${LIBRARY}" RESULT_VARIABLE status OUTPUT_VARIABLE sections)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf cannot read ${LIBRARY}")
endif()
# The sections that hold code, which the loader maps executable: those of the flags AX.
string(REGEX MATCHALL "\\.[.A-Za-z0-9_-]+ +PROGBITS +[0-9a-f]+ [0-9a-f]+ [0-9a-f]+ [0-9a-f]+ +AX[^\n]*" code
  "${sections}")
set(text_start "")
foreach(section IN LISTS code)
  string(REGEX MATCH "^([^ ]+) +PROGBITS +([0-9a-f]+)" fields "${section}")
  set(name "${CMAKE_MATCH_1}")
  if(name STREQUAL ".text")
    if(NOT text_start STREQUAL "")
      message(FATAL_ERROR "${LIBRARY} has more than one section .text")
    endif()
    set(text_start "${CMAKE_MATCH_2}")
  elseif(NOT name MATCHES "^\\.(init|fini|plt|plt\\.got|plt\\.sec)$")
    message(FATAL_ERROR "${LIBRARY} has code outside .text, in ${name}")
  endif()
endforeach()
if(text_start STREQUAL "")
  message(FATAL_ERROR "${LIBRARY} has no section .text")
endif()

execute_process(COMMAND "${NM}" --defined-only "${LIBRARY}" RESULT_VARIABLE status OUTPUT_VARIABLE symbols)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm cannot read ${LIBRARY}")
endif()
file(STRINGS "${ORDER}" names REGEX "^[^#]")
foreach(name IN LISTS names)
  string(REGEX REPLACE "[.$]" "\\\\\\0" pattern "${name}")
  string(REGEX MATCH "(^|\n)([0-9a-f]+) [tTwW] ${pattern}(\n|$)" found "${symbols}")
  if(found)
    math(EXPR offset "0x${CMAKE_MATCH_2} - 0x${text_start}")
    if(offset LESS 0 OR offset GREATER_EQUAL 65536)
      message(FATAL_ERROR "${name}, the first function of ${ORDER} in the library, lies ${offset} bytes into .text")
    endif()
    message(STATUS "${name} lies ${offset} bytes into .text")
    return()
  endif()
endforeach()
message(FATAL_ERROR "${LIBRARY} defines no function of ${ORDER}")
