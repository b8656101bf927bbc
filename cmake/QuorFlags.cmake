# Flags quor's own targets are built with. Floating point is exact IEEE with
# every operation rounded separately: no contraction into fused multiply-adds
# and no fast-math, on any compiler.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# What a user of quor's headers compiles with, on GCC and Clang: the inline
# headers' arithmetic must not be contracted into fused multiply-adds either,
# so that a consumer computes the same bits as the library.
set(QUOR_USAGE_COMPILE_OPTIONS -ffp-contract=off)

# Warnings and sanitizers stay private to this build. An imported target is
# seen only in this directory and below, and its name, in quor's namespace,
# cannot be taken by a target of a project that includes quor; the library
# links it only inside the build, so it is neither installed nor exported.
add_library(quor::build_flags INTERFACE IMPORTED)
target_compile_options(quor::build_flags INTERFACE
  -ffp-contract=off -fno-fast-math
  -Wall -Wextra -Wpedantic)
# Source paths as the project knows them ("runner/testing.cpp"), in traces and
# debug information alike: a report reads the same wherever the binary was
# built, and the binary does not carry the builder's folders. The last map
# that matches wins, so the build folder (the compiler's working folder) is
# named "." even inside the source tree.
target_compile_options(quor::build_flags INTERFACE
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
if(QUOR_SANITIZE)
  target_compile_options(quor::build_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(quor::build_flags INTERFACE -fsanitize=address,undefined)
endif()
