# What `cmake --install` puts under the prefix: the headers (with the
# generated quor/version.hpp and quor/export.hpp), the library, the CMake
# package quor (quorConfig.cmake, quorConfigVersion.cmake, quorTargets.cmake)
# and quor.pc for pkg-config.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(quor_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/quor)
set(quor_package_dir ${PROJECT_BINARY_DIR}/package)

install(TARGETS quor EXPORT quorTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT quor_development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT quor_runtime NAMELINK_COMPONENT quor_development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT quor_runtime)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/quor ${PROJECT_BINARY_DIR}/include/quor
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT quor_development)
install(EXPORT quorTargets NAMESPACE quor::
  DESTINATION ${quor_cmake_dir} COMPONENT quor_development)

# A static library built with QUOR_PORTABLE_MATH needs MPFR at the program's
# link; quorConfig.cmake looks it up.
if(QUOR_PORTABLE_MATH AND NOT BUILD_SHARED_LIBS)
  set(quor_config_needs_mpfr ON)
else()
  set(quor_config_needs_mpfr OFF)
endif()

# Before 1.0 a minor release may break the API: 0.1.x satisfies a request
# for 0.1 but not for 0.2 or 0.0.
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/quorConfig.cmake.in
  ${quor_package_dir}/quorConfig.cmake
  INSTALL_DESTINATION ${quor_cmake_dir})
write_basic_package_version_file(${quor_package_dir}/quorConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${quor_package_dir}/quorConfig.cmake ${quor_package_dir}/quorConfigVersion.cmake
  DESTINATION ${quor_cmake_dir} COMPONENT quor_development)

# quor.pc states the same usage requirements as the target quor::quor.
# -std=c++20 comes first among the flags, so a later -std of the consumer's
# own wins. The prefix is found from the file's own place, so the file stays
# right under `cmake --install --prefix` and DESTDIR.
set(quor_pc_cflags -std=c++20 ${QUOR_USAGE_COMPILE_OPTIONS})
if(QUOR_PORTABLE_MATH)
  list(APPEND quor_pc_cflags -DQUOR_PORTABLE_MATH=1)
endif()
list(JOIN quor_pc_cflags " " quor_pc_cflags)
file(RELATIVE_PATH quor_pc_up /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" quor_pc_up "${quor_pc_up}")
set(quor_pc_prefix "\${pcfiledir}/${quor_pc_up}")
foreach(dir INCLUDEDIR LIBDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(quor_pc_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(quor_pc_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
# A static library leaves OpenMP, on which the world runs its threads, to the
# program's link; a shared one brings it itself, but says it privately, for
# `pkg-config --static` where a distribution installs both into one prefix
# (the shared library's quor.pc is the one that stays).
if(BUILD_SHARED_LIBS)
  set(quor_pc_libs_static "\nLibs.private: -fopenmp")
else()
  set(quor_pc_libs_static " -fopenmp")
endif()
# So with MPFR, which the portable math asks on the rare inputs it cannot
# decide by itself: pkg-config finds it by name.
if(QUOR_PORTABLE_MATH AND BUILD_SHARED_LIBS)
  set(quor_pc_requires "\nRequires.private: mpfr gmp")
elseif(QUOR_PORTABLE_MATH)
  set(quor_pc_requires "\nRequires: mpfr gmp")
else()
  set(quor_pc_requires "")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/quor.pc.in ${quor_package_dir}/quor.pc @ONLY)
install(FILES ${quor_package_dir}/quor.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT quor_development)

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT quor_development)
