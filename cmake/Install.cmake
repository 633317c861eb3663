# What `cmake --install` delivers: the library, its headers, and the files by which CMake and pkg-config find them.

include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set(package_dir "${CMAKE_INSTALL_LIBDIR}/cmake/Quarnel")
install(TARGETS quarnel quarnel_com EXPORT Quarnel)
install(DIRECTORY include/quarnel TYPE INCLUDE PATTERN "*.in" EXCLUDE)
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
install(FILES "${PROJECT_BINARY_DIR}/lib/quarnel.jar" "${PROJECT_BINARY_DIR}/lib/quarnel-javadoc.jar"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/java")
install(FILES NOTICE TYPE DOC)
