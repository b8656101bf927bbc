// The symbol that says in which math mode the library was built (see
// quor/math.hpp): only the matching one exists.
#include "quor/math.hpp"

namespace quor::detail {

#if QUOR_PORTABLE_MATH
const char needs_a_library_built_with_QUOR_PORTABLE_MATH_ON = 1;
#else
const char needs_a_library_built_without_QUOR_PORTABLE_MATH = 0;
#endif

}  // namespace quor::detail
