# Run by CTest (see QuorDiscoverCases.cmake) with driver, program, prefix,
# timeout and case_timeouts set: lists the cases and adds a test for each.
# CTest runs every case: no shard that the environment might name applies.
execute_process(COMMAND "${driver}" --list --shard-count 1 --timeout ${timeout} -- "${program}"
  OUTPUT_VARIABLE listed RESULT_VARIABLE status TIMEOUT 300)
get_filename_component(program_name "${program}" NAME)
if(NOT status EQUAL 0)
  # A test that fails with the client's own message, so the failure shows.
  add_test("${prefix}${program_name}.cases_not_listed" "${driver}" --list --shard-count 1 --timeout ${timeout}
    -- "${program}")
  return()
endif()
string(REPLACE "\n" ";" names "${listed}")
foreach(name IN LISTS names)
  if(name STREQUAL "")
    continue()
  endif()
  set(case_timeout ${timeout})
  set(rest ${case_timeouts})
  while(rest)
    list(POP_FRONT rest pattern seconds)
    if(name MATCHES "${pattern}")
      set(case_timeout ${seconds})
      break()
    endif()
  endwhile()
  math(EXPR ctest_timeout "${case_timeout} + 30")
  add_test("${prefix}${name}" "${driver}" --case "${name}" -j1 --shard-count 1 --timeout ${case_timeout}
    -- "${program}")
  set_tests_properties("${prefix}${name}" PROPERTIES TIMEOUT ${ctest_timeout}
    SKIP_REGULAR_EXPRESSION "(^|\n)SKIP ")
endforeach()
