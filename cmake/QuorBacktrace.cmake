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
  message(FATAL_ERROR
    "libbacktrace not found by ${CMAKE_CXX_COMPILER}: the runner needs libbacktrace.a and backtrace.h, "
    "which Debian ships in the package libgcc-N-dev of the GCC in use (apt-get install libgcc-12-dev on Debian 12). "
    "To build the library alone, configure with -DQUOR_LIBRARY_ONLY=ON.")
endif()
