# quor_discover_cases(<target> [DRIVER <target>] [PREFIX <text>] [TIMEOUT <seconds>])
#
# Adds one CTest test per registered case of <target>, a program that serves
# the driver protocol with --listen=-. The cases are listed through the
# protocol when CTest runs (so the list follows the program as built), and
# each test runs its case alone through the client:
#   quor_driver --case <name> -j1 --timeout <seconds> -- <program>
# The test is named after the case, PREFIX before it; a case that skips
# itself shows as skipped. So `ctest -R "Physics: Damping"` runs one case and
# `ctest -j2` runs two at a time.
set(_quor_discover_cases_at_test_time ${CMAKE_CURRENT_LIST_DIR}/QuorDiscoverCasesAtTestTime.cmake)

function(quor_discover_cases target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DRIVER;PREFIX;TIMEOUT" "")
  if(NOT arg_DRIVER)
    set(arg_DRIVER quor_driver)
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 60)
  endif()
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_cases[$<CONFIG>].cmake")
  file(GENERATE OUTPUT "${script}" CONTENT
"set(driver [==[$<TARGET_FILE:${arg_DRIVER}>]==])
set(program [==[$<TARGET_FILE:${target}>]==])
set(prefix [==[${arg_PREFIX}]==])
set(timeout ${arg_TIMEOUT})
include([==[${_quor_discover_cases_at_test_time}]==])
")
  # Read by CTest each time it runs, before it picks the tests.
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
    "${CMAKE_CURRENT_BINARY_DIR}/${target}_cases[${CMAKE_BUILD_TYPE}].cmake")
endfunction()
