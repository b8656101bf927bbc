// The kernels the batch operations run now (target.cpp chooses them).
#pragma once

#include "kernel_table.hpp"

namespace quor::batch {

/// The table of the target in use, chosen at the first call.
const KernelTable& kernels();

}  // namespace quor::batch
