// SPDX-License-Identifier: MIT
// Clock seeding and bounded random draws.
//
// The generator is the platform's srand/rand pair; its largest value is
// 2147483647, so draws are scaled by 2147483648.0 (the largest value plus
// one), which keeps r * n / 2147483648.0 strictly below n.

#include "toolkit.h"
#include "detail/platform/platform.hpp"
#include "detail/platform/platform_calls.hpp"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <string_view>

namespace {

constexpr double generator_span = 2147483647.0 + 1.0;
constexpr std::string_view clock_error = "\nCLOCK ERROR !!!\n";

// lo + trunc(r * span / 2^31), computed wide so that no bound makes the
// arithmetic overflow; callers with unsound bounds get an unsound value,
// never undefined behaviour.
int scale(int r, double span, int lo) {
    const double offset = std::trunc(static_cast<double>(r) * span / generator_span);
    return static_cast<int>(static_cast<std::int64_t>(offset) + lo);
}

}  // namespace

extern "C" double GetClock(void) {
    struct timeval tv {};
    if (toolkit::detail::read_clock(&tv) != 0) {
        // A raw write: no stdio buffering, exactly these 17 bytes.
        [[maybe_unused]] auto written = write(STDERR_FILENO, clock_error.data(), clock_error.size());
        return -1.0;
    }
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1000000.0;
}

extern "C" void Init_srand(void) {
    const double t = GetClock();
    // The microsecond part, as the double arithmetic gives it (it may come
    // out one below the clock's own count); on a clock failure t is -1.0
    // and the part is 0, so the seed is the time in whole seconds.
    const int micro = static_cast<int>((t - std::trunc(t)) * 1000000.0);
    const auto seed = static_cast<std::int64_t>(std::time(nullptr)) + micro;
    toolkit::detail::platform_srand(static_cast<unsigned>(seed));
}

extern "C" int NbAlea1bf(int n) { return scale(toolkit::detail::next_rand(), static_cast<double>(n), 1); }

extern "C" int NbAlea2bf(int a, int b) {
    return scale(toolkit::detail::next_rand(), static_cast<double>(b) - static_cast<double>(a) + 1.0, a);
}

// The two-draw forms throw the first draw away; a run of k draws consumes
// 2k generator values, which the suite's saved dice sequences rely on.
extern "C" int NbAlea1b(int n) {
    (void)NbAlea1bf(n);
    return NbAlea1bf(n);
}

extern "C" int NbAlea2b(int a, int b) {
    (void)NbAlea2bf(a, b);
    return NbAlea2bf(a, b);
}
