// SPDX-License-Identifier: MIT
// The generator behind the draws, alone in its object (platform_calls.hpp).

#include "detail/platform/platform_calls.hpp"
#include "detail/platform/platform.hpp"

int toolkit::detail::next_rand() noexcept { return platform_rand(); }
