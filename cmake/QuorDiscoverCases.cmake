# quor_discover_cases(<target> [DRIVER <target>] [PREFIX <text>] [TIMEOUT <seconds>]
#                     [CASE_TIMEOUTS <regex> <seconds> [<regex> <seconds>...]])
#
# Adds one CTest test per registered case of <target>, a program that serves
# the driver protocol with --listen=-. The cases are listed through the
# protocol when CTest runs (so the list follows the program as built), and
# each test runs its case alone through the client:
#   quor_driver --case <name> -j1 --shard-count 1 --timeout <seconds> -- <program>
# (one shard: CTest runs every case whatever shard the environment names).
# The test is named after the case, PREFIX before it; a case that skips
# itself shows as skipped. So `ctest -R "Physics: Damping"` runs one case and
# `ctest -j2` runs two at a time. CASE_TIMEOUTS gives the cases whose names
# match a regular expression (the first that matches) a time limit of their
# own in place of TIMEOUT (default 60); CTest's limit is 30 s more. DRIVER is
# the client's target: quor_driver in quor's own build, else quor::driver
# from the installed package (after find_package(quor)).
set(_quor_discover_cases_at_test_time ${CMAKE_CURRENT_LIST_DIR}/QuorDiscoverCasesAtTestTime.cmake)

function(quor_discover_cases target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DRIVER;PREFIX;TIMEOUT" "CASE_TIMEOUTS")
  list(LENGTH arg_CASE_TIMEOUTS pairs)
  math(EXPR odd "${pairs} % 2")
  if(odd)
    message(FATAL_ERROR "quor_discover_cases: CASE_TIMEOUTS wants pairs of a regular expression and seconds")
  endif()
  if(NOT arg_DRIVER AND TARGET quor_driver)
    set(arg_DRIVER quor_driver)
  elseif(NOT arg_DRIVER)
    set(arg_DRIVER quor::driver)  # from the installed package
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
set(case_timeouts [==[${arg_CASE_TIMEOUTS}]==])
include([==[${_quor_discover_cases_at_test_time}]==])
")
  # Read by CTest each time it runs, before it picks the tests.
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
    "${CMAKE_CURRENT_BINARY_DIR}/${target}_cases[${CMAKE_BUILD_TYPE}].cmake")
endfunction()
