include(CMakePackageConfigHelpers)

install(TARGETS zel EXPORT ZelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# Public headers keep their place below zel/; what lives in an internal/
# folder is the library's own and is never installed, and neither are tests.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/zel
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h"
  PATTERN "internal" EXCLUDE
  PATTERN "*_test*" EXCLUDE)

set(ZEL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Zel)
install(EXPORT ZelTargets NAMESPACE Zel:: DESTINATION ${ZEL_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ZelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ZelConfig.cmake INSTALL_DESTINATION ${ZEL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZelConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZelConfig.cmake
  ${PROJECT_BINARY_DIR}/ZelConfigVersion.cmake DESTINATION ${ZEL_CMAKE_DIR})

# pkg-config file for hosts built without CMake. Its prefix is found from the
# file's own place, so the installed tree may be moved.
file(RELATIVE_PATH ZEL_PC_PREFIX_FROM_PCDIR
  /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(${PROJECT_SOURCE_DIR}/cmake/zel.pc.in ${PROJECT_BINARY_DIR}/zel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
