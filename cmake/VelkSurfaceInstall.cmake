# What `cmake --install` lays out under the prefix:
#   lib/libVelkSurface.so.<version>, its SONAME link and the development link
#   lib/libVelkSurfaceRes.so                       beside the engine, which opens it by that path
#   include/VelkSurface/                           the host headers (cmake/VelkSurfaceHeaders.cmake)
#   lib/cmake/VelkSurface/                         the package configuration: VelkSurface::VelkSurface
#   lib/pkgconfig/VelkSurface.pc
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
include(${CMAKE_CURRENT_LIST_DIR}/VelkSurfaceHeaders.cmake)

set(VELK_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/VelkSurface)
set(VELK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/VelkSurface)

# Before 1.0 a minor release may change the binary interface, so the SONAME carries major and minor.
set_target_properties(VelkSurface PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
# The public headers need C++20; hosts inherit the requirement through the imported target.
target_compile_features(VelkSurface PUBLIC cxx_std_20)

install(TARGETS VelkSurface EXPORT VelkSurfaceTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${VELK_INSTALL_INCLUDEDIR})
install(TARGETS VelkSurfaceRes LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

file(GLOB velk_public_headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include/*.h)
install(FILES ${velk_public_headers} DESTINATION ${VELK_INSTALL_INCLUDEDIR})
foreach(header IN LISTS VELK_HOST_HEADERS VELK_SUPPORT_HEADERS)
    get_filename_component(header_dir ${header} DIRECTORY)
    install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${VELK_INSTALL_INCLUDEDIR}/${header_dir})
endforeach()

install(EXPORT VelkSurfaceTargets NAMESPACE VelkSurface:: DESTINATION ${VELK_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/VelkSurfaceConfig.cmake.in
    ${PROJECT_BINARY_DIR}/VelkSurfaceConfig.cmake INSTALL_DESTINATION ${VELK_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VelkSurfaceConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VelkSurfaceConfig.cmake ${PROJECT_BINARY_DIR}/VelkSurfaceConfigVersion.cmake
    DESTINATION ${VELK_INSTALL_CMAKEDIR})

# The prefix is given at install time (cmake --install --prefix), so the pkg-config file finds it from its own place.
file(RELATIVE_PATH VELK_PC_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" VELK_PC_PREFIX ${VELK_PC_PREFIX})
configure_file(${CMAKE_CURRENT_LIST_DIR}/VelkSurface.pc.in ${PROJECT_BINARY_DIR}/VelkSurface.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/VelkSurface.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
