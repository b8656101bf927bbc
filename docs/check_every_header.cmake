# Every public header has its example in examples/snippets and a row in the
# main page of the API reference; quor/exact_product.hpp, internal to the
# inline code, has neither.
file(GLOB headers RELATIVE ${SOURCE_DIR}/include/quor ${SOURCE_DIR}/include/quor/*.hpp)
list(APPEND headers version.hpp export.hpp)  # generated
file(READ ${SOURCE_DIR}/docs/mainpage.md mainpage)
set(missing "")
foreach(header IN LISTS headers)
  get_filename_component(name ${header} NAME_WE)
  if(name STREQUAL "exact_product")
    continue()
  endif()
  string(FIND "${mainpage}" "| quor/${header} |" row)
  if(row EQUAL -1)
    string(APPEND missing "quor/${header}: no row in docs/mainpage.md\n")
  endif()
  # export.hpp holds a macro the library's own declarations use: nothing to show.
  if(NOT name STREQUAL "export" AND NOT EXISTS ${SOURCE_DIR}/examples/snippets/${name}.cpp)
    string(APPEND missing "quor/${header}: no example examples/snippets/${name}.cpp\n")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "${missing}")
endif()
