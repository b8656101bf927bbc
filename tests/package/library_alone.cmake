# Checks, for a project that includes quor's sources, that quor configured its
# library alone: none of the runner's targets and none of its dependencies.
foreach(target quor_runner quor_cases quor_test)
  if(TARGET ${target})
    message(FATAL_ERROR "quor configured ${target} inside another project")
  endif()
endforeach()
foreach(variable QUOR_BACKTRACE_LIB QUOR_BACKTRACE_INCLUDE QUOR_IBERTY_LIB GTest_DIR)
  if(DEFINED CACHE{${variable}})
    message(FATAL_ERROR "quor looked up ${variable} inside another project")
  endif()
endforeach()
