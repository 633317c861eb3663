# SPDX-License-Identifier: Apache-2.0
# cmake -DPROGRAM=... -DMANUAL=... -P this
#
# The manual page describes each option that --help lists, and no other.

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${PROGRAM}" --help RESULT_VARIABLE result OUTPUT_VARIABLE help ERROR_VARIABLE help)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "--help fails (${result}):\n${help}")
endif()
file(READ "${MANUAL}" manual)

string(REGEX MATCHALL "\n  (-[A-Za-z], )?(    )?--[a-z0-9-]+" listed "${help}")
string(REGEX MATCHALL "\n\\.TP\n(\\\\fB\\\\-[A-Za-z]\\\\fR, )?\\\\fB\\\\-\\\\-[a-z0-9\\\\-]+" described "${manual}")
list(LENGTH listed count)
if(count LESS 20)
  message(FATAL_ERROR "Only ${count} options found in --help: the test cannot read it.")
endif()

# Both as "-h --help" or "--log".
list(TRANSFORM listed REPLACE "^\n  " "")
list(TRANSFORM listed REPLACE ", *" " ")
list(TRANSFORM listed REPLACE " +" " ")
list(TRANSFORM listed STRIP)
list(TRANSFORM described REPLACE "^\n\\.TP\n" "")
list(TRANSFORM described REPLACE "\\\\f[BR]?" "")
list(TRANSFORM described REPLACE "\\\\-" "-")
list(TRANSFORM described REPLACE ", " " ")

set(problems "")
foreach(option IN LISTS listed)
  if(NOT option IN_LIST described)
    string(APPEND problems "The manual page does not describe ${option}.\n")
  endif()
endforeach()
foreach(option IN LISTS described)
  if(NOT option IN_LIST listed)
    string(APPEND problems "The manual page describes ${option}, which --help does not list.\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
