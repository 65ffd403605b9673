// SPDX-License-Identifier: MIT
// The clock read behind GetClock, alone in its object (platform_calls.hpp).

#include "detail/platform/platform_calls.hpp"
#include "detail/platform/platform.hpp"

int toolkit::detail::read_clock(struct timeval *tv) noexcept { return gettimeofday(tv, nullptr); }
