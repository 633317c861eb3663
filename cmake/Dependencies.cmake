# SPDX-License-Identifier: Apache-2.0
# Everything that is linked, and fontconfig, which is loaded when it is first needed. scripts/packages.txt names the
# Debian packages that provide them.

find_package(Fontconfig REQUIRED)
# ICU prepares the Unicode passwords of AES-256 encryption (SASLprep); libxml2 loads it anyway.
find_package(ICU REQUIRED COMPONENTS uc)
find_package(JPEG REQUIRED)
find_package(LibXml2 REQUIRED)
# By default the system's shared OpenSSL is used, so that its security updates reach the library. Its shared libraries
# bind all of their several thousand symbols when they are loaded, about a quarter of the instructions of a process
# that converts one page, so they are loaded when first called (cmake/LazyLibraries.cmake) where that can be done;
# QUARNEL_STATIC_OPENSSL links its archives instead, for a build that ships its own copy (the library's version script
# keeps their symbols to itself, so a host that uses OpenSSL keeps its own).
# A library of the other kind that an earlier configuration cached is looked up again.
if(QUARNEL_STATIC_OPENSSL)
  set(OPENSSL_USE_STATIC_LIBS TRUE)
  set(other_kind "[.]so$")
else()
  set(other_kind "[.]a$")
endif()
foreach(library OPENSSL_CRYPTO_LIBRARY OPENSSL_SSL_LIBRARY)
  if("${${library}}" MATCHES "${other_kind}")
    unset(${library} CACHE)
  endif()
endforeach()
find_package(OpenSSL 3 REQUIRED)
find_package(PNG REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)

find_package(PkgConfig REQUIRED)
pkg_check_modules(LittleCMS REQUIRED IMPORTED_TARGET lcms2)
pkg_check_modules(OpenJPEG REQUIRED IMPORTED_TARGET libopenjp2)

# Runs the table generators in scripts/.
find_program(PYTHON_PROGRAM python3 HINTS /usr/bin REQUIRED)

# Only the page renderer draws glyphs and clips polygons; the tests also judge fonts with FreeType.
if(QUARNEL_RENDERER OR QUARNEL_TESTS)
  find_package(Freetype REQUIRED)
endif()
if(QUARNEL_RENDERER)
  pkg_check_modules(Clipper REQUIRED IMPORTED_TARGET polyclipping)
endif()
