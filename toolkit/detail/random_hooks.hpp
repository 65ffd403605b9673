// SPDX-License-Identifier: MIT
// Internal seams of the random unit, for the tests: they replace the clock
// read and the generator's output inside the unit without touching the
// platform.  Not part of the installed interface.
#pragma once

struct timeval;

namespace toolkit::detail {

// Reads the time of day like gettimeofday(tv, nullptr): 0 on success.
using clock_reader = int (*)(struct timeval *tv);
// Returns the next generator value, 0..2147483647, like rand().
using rand_source = int (*)();

// Pass nullptr to put the platform's own function back.
void set_clock_reader(clock_reader reader) noexcept;
void set_rand_source(rand_source source) noexcept;

}  // namespace toolkit::detail
