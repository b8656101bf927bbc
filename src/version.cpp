/*
 * Makes the version macro from the version header available at run time.
 */
#include "quor/version.hpp"

namespace quor {

const char* libraryVersion() { return QUOR_VERSION_STRING; }

}  // namespace quor
