// xxHash (libxxhash-dev) compiled into the library, header only: nothing to
// link, in the installed package either, and the same code on every target.
#pragma once

#define XXH_INLINE_ALL
#include <xxhash.h>
