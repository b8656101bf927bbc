# Builds and runs one way of taking quor, as its CTest test:
#
#   cmake -DMODE=... -DQUOR_SOURCE_DIR=... -DWORK_DIR=... -DCXX=... -DGENERATOR=...
#         [-DPREFIX=...] [-DSHARED=ON|OFF] [-DPORTABLE_MATH=ON|OFF] -DEXPECTED=... -P run_consumer.cmake
#
# MODE install          builds the library alone (QUOR_LIBRARY_ONLY) and
#                       installs it into PREFIX, emptied first
#      find_package     a CMake project that finds the package in PREFIX
#      pkg_config       a compiler command built from `pkg-config --cflags --libs quor`
#      pkg_config_both  the builds STATIC_BUILD and SHARED_BUILD installed into one
#                       PREFIX, shared last as distributions do; the program linked
#                       with the static library by `pkg-config --static`
#      add_subdirectory a CMake project that adds quor's sources as a subfolder
#      fetchcontent     a CMake project that takes them through FetchContent
#      install_driver   installs BUILD_DIR (this build, with its driver) into PREFIX
#      driver           a CMake project that runs cases of its own through the
#                       installed quor::driver and quor_discover_cases in CTest
#
# Every consumer must build without flags of its own and print EXPECTED.
cmake_minimum_required(VERSION 3.25)
set(here ${CMAKE_CURRENT_LIST_DIR})
set(build_type -DCMAKE_BUILD_TYPE=Release)
set(CMAKE_EXECUTE_PROCESS_COMMAND_ECHO STDOUT)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}")
  endif()
endfunction()

function(expect_file path)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "missing: ${path}")
  endif()
endfunction()

# Runs the consumer and compares what it prints with EXPECTED, byte for byte.
function(run_consumer program)
  execute_process(COMMAND ${program} ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output)
  message("${output}")
  file(READ ${EXPECTED} expected)
  if(NOT status EQUAL 0 OR NOT output STREQUAL expected)
    message(FATAL_ERROR "the consumer exited with ${status} and printed\n${output}\ninstead of\n${expected}")
  endif()
endfunction()

# The compile command CMake used for the consumer's own source.
function(expect_consumer_flags build_dir)
  file(READ ${build_dir}/compile_commands.json commands)
  string(REGEX MATCH "\"command\": \"[^\"]*consumer\\.cpp\"" command "${commands}")
  if(NOT command MATCHES "-ffp-contract=off")
    message(FATAL_ERROR "the consumer was compiled without -ffp-contract=off: ${command}")
  endif()
endfunction()

function(configure_and_build source_dir build_dir)
  run(${CMAKE_COMMAND} -S ${source_dir} -B ${build_dir} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX} ${build_type}
      -DCMAKE_EXPORT_COMPILE_COMMANDS=ON ${ARGN})
  run(${CMAKE_COMMAND} --build ${build_dir})
endfunction()

if(MODE STREQUAL "install")
  configure_and_build(${QUOR_SOURCE_DIR} ${WORK_DIR}/build -DQUOR_LIBRARY_ONLY=ON -DBUILD_SHARED_LIBS=${SHARED}
    -DQUOR_PORTABLE_MATH=${PORTABLE_MATH})
  file(STRINGS ${WORK_DIR}/build/CMakeCache.txt runner_dependencies REGEX "^(QUOR_BACKTRACE_[A-Z]+|QUOR_IBERTY_LIB|GTest_DIR):")
  if(runner_dependencies)
    message(FATAL_ERROR "the library alone looked up the runner's dependencies: ${runner_dependencies}")
  endif()
  file(REMOVE_RECURSE ${PREFIX})
  run(${CMAKE_COMMAND} --install ${WORK_DIR}/build --prefix ${PREFIX})
  foreach(file include/quor/version.hpp include/quor/export.hpp include/quor/hom_vec4.hpp
      lib/cmake/quor/quorConfig.cmake lib/cmake/quor/quorConfigVersion.cmake lib/cmake/quor/quorTargets.cmake
      lib/pkgconfig/quor.pc share/doc/quor/LICENSE)
    expect_file(${PREFIX}/${file})
  endforeach()
  if(EXISTS ${PREFIX}/bin/quor_driver)
    message(FATAL_ERROR "the library alone installed quor_driver")
  endif()
  if(SHARED)
    include(${here}/shared_library.cmake)
  else()
    expect_file(${PREFIX}/lib/libquor.a)
  endif()
elseif(MODE STREQUAL "install_driver")
  file(REMOVE_RECURSE ${PREFIX})
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})
  foreach(file bin/quor_driver lib/cmake/quor/quorDriverTargets.cmake lib/cmake/quor/QuorDiscoverCases.cmake
      lib/cmake/quor/QuorDiscoverCasesAtTestTime.cmake)
    expect_file(${PREFIX}/${file})
  endforeach()
elseif(MODE STREQUAL "driver")
  file(REMOVE_RECURSE ${WORK_DIR})
  configure_and_build(${here}/driver ${WORK_DIR} -DCMAKE_PREFIX_PATH=${PREFIX})
  execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${WORK_DIR} --output-on-failure
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  message("${output}")
  if(NOT status EQUAL 0 OR NOT output MATCHES "100% tests passed, 0 tests failed out of 2"
     OR NOT output MATCHES "consumer: consumer\\.test\\.antipodes are the same projective point")
    message(FATAL_ERROR "the consumer's cases did not run and pass through quor::driver (${status})")
  endif()
elseif(MODE STREQUAL "find_package")
  file(REMOVE_RECURSE ${WORK_DIR})
  configure_and_build(${here}/find_package ${WORK_DIR} -DCMAKE_PREFIX_PATH=${PREFIX})
  expect_consumer_flags(${WORK_DIR})
  run_consumer(${WORK_DIR}/consumer)
elseif(MODE STREQUAL "pkg_config")
  set(pkg_config ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${PREFIX}/lib/pkgconfig pkg-config)
  execute_process(COMMAND ${pkg_config} --cflags --libs quor
    RESULT_VARIABLE status OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR NOT flags MATCHES "-ffp-contract=off")
    message(FATAL_ERROR "pkg-config --cflags --libs quor answered (${status}): ${flags}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  file(MAKE_DIRECTORY ${WORK_DIR})
  run(${CXX} ${here}/consumer.cpp ${flags} -o ${WORK_DIR}/consumer)
  run_consumer(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${PREFIX}/lib ${WORK_DIR}/consumer)
elseif(MODE STREQUAL "pkg_config_both")
  file(REMOVE_RECURSE ${PREFIX})
  run(${CMAKE_COMMAND} --install ${STATIC_BUILD} --prefix ${PREFIX})
  run(${CMAKE_COMMAND} --install ${SHARED_BUILD} --prefix ${PREFIX})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${PREFIX}/lib/pkgconfig pkg-config --static --cflags
    --libs quor RESULT_VARIABLE status OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "pkg-config --static --cflags --libs quor answered (${status}): ${flags}")
  endif()
  # The static archive by name, as a fully static link would take it.
  string(REPLACE "-lquor" "-l:libquor.a" flags "${flags}")
  separate_arguments(flags UNIX_COMMAND "${flags}")
  file(MAKE_DIRECTORY ${WORK_DIR})
  run(${CXX} ${here}/consumer.cpp ${flags} -o ${WORK_DIR}/consumer)
  run_consumer(${WORK_DIR}/consumer)
elseif(MODE STREQUAL "add_subdirectory" OR MODE STREQUAL "fetchcontent")
  # The build folder is kept between runs, so quor is built once and then
  # only what changed.
  configure_and_build(${here}/${MODE} ${WORK_DIR} -DQUOR_SOURCE_DIR=${QUOR_SOURCE_DIR} -DBUILD_SHARED_LIBS=${SHARED}
    -DQUOR_PORTABLE_MATH=${PORTABLE_MATH})
  expect_consumer_flags(${WORK_DIR})
  run_consumer(${WORK_DIR}/consumer)
else()
  message(FATAL_ERROR "unknown MODE: ${MODE}")
endif()
