// SPDX-License-Identifier: MIT
// The standard descriptors on Windows (declared in descriptors.hpp): the C
// runtime has no way to ask a descriptor whether it takes writes without
// writing, so nothing is said beyond what the flush itself reported.

#include "detail/platform/descriptors.hpp"

namespace toolkit::detail {

int descriptor_failure(int) noexcept { return 0; }

}  // namespace toolkit::detail
