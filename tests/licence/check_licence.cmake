# SPDX-License-Identifier: Apache-2.0
# cmake -DSOURCE=... -P this
#
# Each file of the sources, the tests, the examples, the benchmarks, the fuzzers, the scripts and the build starts with
# the SPDX line of the project's licence, in the comment form of its language; after a #! line it comes second. Only
# data is exempt: the files that the fuzzers start from, and PDF files.

set(kLine "SPDX-License-Identifier: Apache-2.0")
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SOURCE}"
  "${SOURCE}/src/*" "${SOURCE}/include/*" "${SOURCE}/tests/*" "${SOURCE}/examples/*" "${SOURCE}/bench/*"
  "${SOURCE}/fuzz/*" "${SOURCE}/scripts/*" "${SOURCE}/cmake/*")
list(APPEND files CMakeLists.txt)
list(FILTER files EXCLUDE REGEX "^fuzz/cases/|\\.pdf$|/__pycache__/")
list(LENGTH files count)
if(count LESS 100)
  message(FATAL_ERROR "Only ${count} files found under ${SOURCE}: not the sources of the project.")
endif()

set(problems "")
foreach(file IN LISTS files)
  file(READ "${SOURCE}/${file}" head LIMIT 512)
  string(REGEX MATCH "^(#![^\n]*\n)?[^\n]*" lines "${head}")
  string(FIND "${lines}" "${kLine}" at)
  if(at EQUAL -1)
    string(APPEND problems "${file} does not begin with the line ${kLine}.\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
message(STATUS "${count} files carry the licence.")
