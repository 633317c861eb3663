# SPDX-License-Identifier: Apache-2.0
# What `cmake --install` delivers: the library with its font-name mapping and its headers, the files by which CMake
# and pkg-config find it, the command line with its manual page, and the Java classes.
#
# The libraries find the companions that they need in their own folder, wherever the program that uses them found
# them, and so does the linker; nothing else carries a run path: a library in a prefix outside the system's library
# path is found through LD_LIBRARY_PATH or ld.so.conf, as README.md says.

include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set(package_dir "${CMAKE_INSTALL_LIBDIR}/cmake/Quarnel")
set(libraries quarnel)
if(QUARNEL_COM)
  list(APPEND libraries quarnel_com)
endif()
# CMake would edit a run path when it installs a program, and to make room for that it pads the build tree's with an
# empty element, which has the loader look in the working folder first. So no run path is left to be edited: the
# libraries carry the one of the install also in the build tree, and the command line, which needs the build tree's
# there, is linked with it and loses it when it is installed.
set_target_properties(quarnel PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
install(TARGETS ${libraries} EXPORT Quarnel)
# The library looks for its font-name mapping in the folder Fonts beside its own file.
install(FILES src/fonts/installed/fonts.ini DESTINATION "${CMAKE_INSTALL_LIBDIR}/Fonts")
set(left_out PATTERN "*.in" EXCLUDE)
if(NOT QUARNEL_COM)
  list(APPEND left_out PATTERN com EXCLUDE)
endif()
install(DIRECTORY include/quarnel TYPE INCLUDE ${left_out})
install(FILES "${QUARNEL_GENERATED_DIR}/quarnel/ocr_plugin.h" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/quarnel")
install(EXPORT Quarnel NAMESPACE Quarnel:: FILE QuarnelConfig.cmake DESTINATION "${package_dir}")
write_basic_package_version_file(QuarnelConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/QuarnelConfigVersion.cmake" DESTINATION "${package_dir}")

file(RELATIVE_PATH prefix_from_pc "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
file(CONFIGURE OUTPUT quarnel.pc @ONLY CONTENT [[
prefix=${pcfiledir}/@prefix_from_pc@

Name: Quarnel
Description: @PROJECT_DESCRIPTION@
Version: @PROJECT_VERSION@
Cflags: -I${prefix}@CMAKE_INSTALL_INCLUDEDIR@
Libs: -L${prefix}@CMAKE_INSTALL_LIBDIR@ -lquarnel
]])
install(FILES "${PROJECT_BINARY_DIR}/quarnel.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")

set_target_properties(quarnel-convert PROPERTIES SKIP_BUILD_RPATH ON)
target_link_options(quarnel-convert PRIVATE "LINKER:-rpath,$<TARGET_FILE_DIR:quarnel>")
install(TARGETS quarnel-convert)
install(CODE "file(RPATH_REMOVE FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:quarnel-convert>\")")
set(VERSION "${PROJECT_VERSION}")
configure_file(docs/quarnel-convert.1.in quarnel-convert.1 @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/quarnel-convert.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

if(QUARNEL_JAVA)
  set_target_properties(quarnel_java PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS quarnel_java LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}")
  install(FILES "${PROJECT_BINARY_DIR}/lib/quarnel.jar" "${PROJECT_BINARY_DIR}/lib/quarnel-javadoc.jar"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/java")
endif()
install(FILES LICENSE NOTICE TYPE DOC)
