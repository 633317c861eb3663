# SPDX-License-Identifier: Apache-2.0
# With QUARNEL_LAZY_LIBRARIES, libraries that most conversions never call are loaded when one of their functions is
# first called: OpenSSL, which binds several thousand symbols when it is loaded, and the codecs and colour management
# that a page of text does without. libquarnel.so then does not list them as needed. One that cannot be loaded fails
# the call that needed it, and with it the conversion, with an error that names it. Each lazy_NAME target stands for
# the library's imported target: its headers, and in place of the library the entry points that
# scripts/generate_lazy_bindings.py makes from src/platform/lazy/NAME.txt. The entry points are written for x86-64
# Linux; elsewhere, and for a library linked from its archive, lazy_NAME links the library itself.
# The sanitize preset turns it off: the leak check can stop on libjpeg's thread-local block when libjpeg is loaded late
# (see scripts/test).

option(QUARNEL_LAZY_LIBRARIES "Load OpenSSL, Little CMS, libpng, libjpeg and OpenJPEG when first called" ON)
set(QUARNEL_LAZY_BINDING OFF)
if(QUARNEL_LAZY_LIBRARIES AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  set(QUARNEL_LAZY_BINDING ON)
endif()

# quarnel_lazy_library(NAME IMPORTED_TARGET LIBRARY_FILE [LINKED])
function(quarnel_lazy_library name imported library)
  cmake_parse_arguments(PARSE_ARGV 3 arg "LINKED" "" "")
  add_library(lazy_${name} INTERFACE)
  if(NOT arg_LINKED)
    set_property(GLOBAL APPEND PROPERTY QUARNEL_LAZY_TABLES "${name}=${library}")
  endif()
  if(NOT QUARNEL_LAZY_BINDING OR arg_LINKED)
    target_link_libraries(lazy_${name} INTERFACE ${imported})
    return()
  endif()
  # The name under which the loader knows the library that the build would have linked.
  execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${library}" OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
  if(NOT headers MATCHES "SONAME +([^\n]+)")
    message(FATAL_ERROR "${library} names no SONAME")
  endif()
  set(soname "${CMAKE_MATCH_1}")
  set(generator "${PROJECT_SOURCE_DIR}/scripts/generate_lazy_bindings.py")
  set(symbols "${PROJECT_SOURCE_DIR}/src/platform/lazy/${name}.txt")
  set(output "${QUARNEL_GENERATED_DIR}/lazy/${name}.cpp")
  add_custom_command(OUTPUT "${output}"
    COMMAND "${PYTHON_PROGRAM}" "${generator}" ${name} ${soname} "${symbols}" "${output}"
    DEPENDS "${generator}" "${symbols}" VERBATIM)
  add_library(lazy_${name}_entries STATIC "${output}")
  target_link_libraries(lazy_${name}_entries PRIVATE base)
  target_link_libraries(lazy_${name} INTERFACE lazy_${name}_entries)
  target_include_directories(lazy_${name} SYSTEM INTERFACE
    $<TARGET_PROPERTY:${imported},INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(lazy_${name} INTERFACE $<TARGET_PROPERTY:${imported},INTERFACE_COMPILE_DEFINITIONS>)
endfunction()

set(openssl_kind)
if(QUARNEL_STATIC_OPENSSL)
  set(openssl_kind LINKED)
endif()
quarnel_lazy_library(crypto OpenSSL::Crypto "${OPENSSL_CRYPTO_LIBRARY}" ${openssl_kind})
quarnel_lazy_library(ssl OpenSSL::SSL "${OPENSSL_SSL_LIBRARY}" ${openssl_kind})
quarnel_lazy_library(lcms2 PkgConfig::LittleCMS "${LittleCMS_LINK_LIBRARIES}")
quarnel_lazy_library(png PNG::PNG "${PNG_LIBRARY_RELEASE}")
quarnel_lazy_library(jpeg JPEG::JPEG "${JPEG_LIBRARY_RELEASE}")
quarnel_lazy_library(openjp2 PkgConfig::OpenJPEG "${OpenJPEG_LINK_LIBRARIES}")
