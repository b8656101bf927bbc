# What the runner needs beyond the library, looked up only when the runner is
# built.
#
# libbacktrace, which the runner's stack and error traces read. It ships with
# GCC (libbacktrace.a in GCC's library folder, backtrace.h in the include
# folder beside it); the compiler in use says where, and Clang answers with
# the GCC installation it builds against.
execute_process(
  COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libbacktrace.a
  OUTPUT_VARIABLE quor_backtrace_answer
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET)
# The compiler prints the bare name back when it has no such file.
if(IS_ABSOLUTE "${quor_backtrace_answer}" AND EXISTS "${quor_backtrace_answer}")
  cmake_path(NORMAL_PATH quor_backtrace_answer)
  cmake_path(GET quor_backtrace_answer PARENT_PATH quor_backtrace_dir)
  find_file(QUOR_BACKTRACE_LIB libbacktrace.a PATHS ${quor_backtrace_dir} NO_DEFAULT_PATH)
  find_path(QUOR_BACKTRACE_INCLUDE backtrace.h PATHS ${quor_backtrace_dir}/include NO_DEFAULT_PATH)
endif()
if(NOT QUOR_BACKTRACE_LIB OR NOT QUOR_BACKTRACE_INCLUDE)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    string(REGEX MATCH "^[0-9]+" gcc_major ${CMAKE_CXX_COMPILER_VERSION})
    set(package "libgcc-${gcc_major}-dev")
  else()
    set(package "libgcc-N-dev of the GCC it builds against (libgcc-12-dev on Debian 12)")
  endif()
  message(FATAL_ERROR
    "libbacktrace not found by ${CMAKE_CXX_COMPILER}: the runner needs libbacktrace.a and backtrace.h, "
    "which come with GCC; install the Debian package ${package}. "
    "To build the library alone, configure with -DQUOR_LIBRARY_ONLY=ON.")
endif()

# libiberty's demangler hands its text to a callback without allocating, so
# the fatal-signal handler can demangle as the panic handler does.
find_library(QUOR_IBERTY_LIB NAMES libiberty.a iberty)
if(NOT QUOR_IBERTY_LIB)
  message(FATAL_ERROR "libiberty not found: apt-get install libiberty-dev")
endif()
