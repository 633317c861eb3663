# SPDX-License-Identifier: Apache-2.0
# Language level, warnings, visibility and output folders, the same for every target.

if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

set(CMAKE_C_STANDARD 11)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/lib")

# Tables leave trailing members to their defaults on purpose.
add_compile_options(-Wall -Wextra -Wno-missing-field-initializers -ffunction-sections -fdata-sections)
add_link_options(LINKER:--gc-sections)

if(QUARNEL_SANITIZE)
  add_compile_options(-fsanitize=${QUARNEL_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${QUARNEL_SANITIZE})
  # The sanitizers' data for each checked site would otherwise make every test program some 200 MB, most of it
  # relocations and debug lines: fixed addresses leave out the relocations, and the debug sections are compressed.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie> LINKER:--compress-debug-sections=zlib)
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

# The pointers in vtables and tables make tens of thousands of relative relocations, which the loader reads at every
# start of a process: packed, they take a few kilobytes instead of most of a megabyte. Of the linkers here only GNU ld
# packs them the way the C library requires, so it links the shared libraries, and lld the rest.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=bfd;LINKER:-z,pack-relative-relocs" QUARNEL_PACKS_RELOCATIONS)
set(shared_library "$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>")
if(QUARNEL_PACKS_RELOCATIONS)
  add_link_options("$<${shared_library}:-fuse-ld=bfd;LINKER:-z,pack-relative-relocs>")
endif()

find_program(LLD_PROGRAM ld.lld)
if(LLD_PROGRAM)
  if(QUARNEL_PACKS_RELOCATIONS)
    add_link_options("$<$<NOT:${shared_library}>:-fuse-ld=lld>")
  else()
    add_link_options(-fuse-ld=lld)
  endif()
endif()
