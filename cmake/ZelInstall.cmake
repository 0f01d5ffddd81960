include(CMakePackageConfigHelpers)

install(TARGETS zel EXPORT ZelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# Public headers keep their place below zel/; test headers and the internal/
# folders stay out.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/zel
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h"
  PATTERN "*_test*" EXCLUDE
  PATTERN "testing" EXCLUDE
  PATTERN "internal" EXCLUDE)

set(ZEL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Zel)
install(EXPORT ZelTargets NAMESPACE Zel:: DESTINATION ${ZEL_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ZelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ZelConfig.cmake INSTALL_DESTINATION ${ZEL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZelConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZelConfig.cmake
  ${PROJECT_BINARY_DIR}/ZelConfigVersion.cmake DESTINATION ${ZEL_CMAKE_DIR})
