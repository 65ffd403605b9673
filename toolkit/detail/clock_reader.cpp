// SPDX-License-Identifier: MIT
// The clock read behind GetClock, alone in its object (platform_calls.hpp).

#include "detail/platform_calls.hpp"
#include "detail/platform.hpp"

int toolkit::detail::read_clock(struct timeval *tv) noexcept { return gettimeofday(tv, nullptr); }
