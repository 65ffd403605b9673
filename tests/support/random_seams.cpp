// SPDX-License-Identifier: MIT
// The random unit's platform calls as test programs see them: the clock
// read and the generator, each replaceable through its switch.  Left alone,
// they are the POSIX calls the library's own objects make (these tests run
// on Linux only).
#include "platform_seams.hpp"

#include "detail/platform/platform_calls.hpp"

#include <sys/time.h>

#include <cstdlib>

namespace {
testsupport::seams::clock_reader clock_override = nullptr;
testsupport::seams::rand_source rand_override = nullptr;
}  // namespace

void testsupport::seams::set_clock_reader(clock_reader reader) noexcept { clock_override = reader; }
void testsupport::seams::set_rand_source(rand_source source) noexcept { rand_override = source; }

int toolkit::detail::read_clock(struct timeval *tv) noexcept {
    return clock_override != nullptr ? clock_override(tv) : gettimeofday(tv, nullptr);
}

int toolkit::detail::next_rand() noexcept { return rand_override != nullptr ? rand_override() : std::rand(); }
