# SPDX-License-Identifier: Apache-2.0
# A process that converts one page runs code from all over libquarnel.so, and each 64 KB of it that it touches costs a
# page fault and resident memory. cmake/function_order.txt lists the functions that most conversions run, most widely
# used first; the shared library is linked with them at the start of its code, so that a typical conversion reads a
# few hundred kilobytes of code instead of most of the library. scripts/profile_function_order writes the list from
# a profile; names that the build no longer has are passed over, and functions not listed keep their usual place.
#
# GNU ld, which links the shared library where it packs relative relocations (cmake/Toolchain.cmake), takes the list as
# the start of the one code section, .text; lld takes it as it stands. The sanitizer builds keep the usual layout.

set(QUARNEL_FUNCTION_ORDER "${PROJECT_SOURCE_DIR}/cmake/function_order.txt")

# quarnel_order_functions(TARGET)
function(quarnel_order_functions target)
  if(QUARNEL_SANITIZE OR NOT EXISTS "${QUARNEL_FUNCTION_ORDER}")
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QUARNEL_FUNCTION_ORDER}")
  if(LLD_PROGRAM AND NOT QUARNEL_PACKS_RELOCATIONS)
    target_link_options(${target} PRIVATE
      "LINKER:--symbol-ordering-file=${QUARNEL_FUNCTION_ORDER}" "LINKER:--no-warn-symbol-ordering")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${QUARNEL_FUNCTION_ORDER}")
    return()
  endif()

  # With -ffunction-sections each function has a section .text.NAME. The static constructors run in every process,
  # so they come first. The rest of the code follows in the same output section, taken as the linker's own script
  # takes it, which leaves that one empty and so drops it: code outside .text is code of no object to valgrind, whose
  # profiles then lose the functions that this list is made from.
  file(STRINGS "${QUARNEL_FUNCTION_ORDER}" names REGEX "^[^#]")
  set(script "SECTIONS\n{\n  .text :\n  {\n    *(.text.startup .text.startup.*)\n")
  foreach(name IN LISTS names)
    string(APPEND script "    *(.text.${name})\n")
  endforeach()
  string(APPEND script [[
    *(.text.unlikely .text.*_unlikely .text.unlikely.*)
    *(.text.exit .text.exit.*)
    *(.text.hot .text.hot.*)
    *(SORT(.text.sorted.*))
    *(.text .stub .text.* .gnu.linkonce.t.*)
    *(.gnu.warning)
  }
}
INSERT BEFORE .text;
]])
  set(output "${CMAKE_CURRENT_BINARY_DIR}/function_order.ld")
  file(CONFIGURE OUTPUT "${output}" CONTENT "${script}" @ONLY)
  target_link_options(${target} PRIVATE "LINKER:-T,${output}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${output}")
endfunction()
