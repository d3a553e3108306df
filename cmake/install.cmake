# What `cmake --install` puts under the prefix: the four public headers, the
# shared and the static library, md-replay when it is built, the bridge
# (libmd_android.so and the Java classes beside it) when it is built, and the
# files other builds find the library by: a CMake package
# (find_package(qmmotion CONFIG): qmmotion::qmmotion, qmmotion::qmmotion_static)
# and qmmotion.pc for pkg-config. The CMake package finds the prefix from its
# own place, so an installed tree may be moved; qmmotion.pc is written at
# install time for the prefix installed to (cmake --install --prefix included).
include(CMakePackageConfigHelpers)

set(QM_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qmmotion)
set(QM_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The headers are qmmotion's PUBLIC_HEADER list (src/CMakeLists.txt), the
# include directory the installed targets give their users.
install(TARGETS qmmotion qmmotion_static EXPORT qmmotionTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET md-replay)
  install(TARGETS md-replay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The bridge when it is built (QM_BUILD_BRIDGE on and jni.h found): the JNI
# library, and beside it the classes the app compiles in, package unchanged.
# Not part of the CMake package: an app loads it by name.
if(TARGET md_android)
  install(TARGETS md_android LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES bridge/java/com/quarmapi/quarmstory/BookRecognizer.java
                bridge/java/com/quarmapi/quarmstory/SteadyDetector.java
                bridge/java/com/quarmapi/quarmstory/FrameRecorder.java
          DESTINATION ${CMAKE_INSTALL_DATADIR}/qmmotion/java/com/quarmapi/quarmstory)
endif()

install(EXPORT qmmotionTargets NAMESPACE qmmotion:: DESTINATION ${QM_CMAKE_DIR})
configure_package_config_file(cmake/qmmotionConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/qmmotionConfig.cmake INSTALL_DESTINATION ${QM_CMAKE_DIR})
# A request for version M.N is met by any M.x from M.N on: one major version,
# one SONAME.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/qmmotionConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qmmotionConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/qmmotionConfigVersion.cmake
        DESTINATION ${QM_CMAKE_DIR})

# qmmotion.pc, written at install time for the prefix installed to (which
# cmake --install --prefix may change): the template is filled in twice, now
# with what the build knows and then with CMAKE_INSTALL_PREFIX.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE ${CMAKE_INSTALL_${dir}})
    set(qm_pc_${dir} ${CMAKE_INSTALL_${dir}})
  else()
    set(qm_pc_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
# Libs.private: what a program linked against the archive needs besides it,
# the C++ runtime the static target carries.
get_target_property(qm_static_needs qmmotion_static INTERFACE_LINK_LIBRARIES)
set(qm_pc_libs_private "")
foreach(lib ${qm_static_needs})
  if(lib MATCHES "^-" OR IS_ABSOLUTE "${lib}")
    string(APPEND qm_pc_libs_private " ${lib}")
  elseif(NOT lib MATCHES "[$<]")
    string(APPEND qm_pc_libs_private " -l${lib}")
  endif()
endforeach()
string(STRIP "${qm_pc_libs_private}" qm_pc_libs_private)
set(qm_pc_prefix "@CMAKE_INSTALL_PREFIX@")
set(qm_pc_dir ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig)
configure_file(cmake/qmmotion.pc.in ${qm_pc_dir}/qmmotion.pc.in @ONLY)
if(IS_ABSOLUTE ${QM_PKGCONFIG_DIR})
  set(qm_pc_destination ${QM_PKGCONFIG_DIR})
else()
  set(qm_pc_destination "\${CMAKE_INSTALL_PREFIX}/${QM_PKGCONFIG_DIR}")
endif()
install(CODE "configure_file(${qm_pc_dir}/qmmotion.pc.in ${qm_pc_dir}/qmmotion.pc @ONLY)
file(INSTALL DESTINATION \"${qm_pc_destination}\" TYPE FILE FILES ${qm_pc_dir}/qmmotion.pc)")
