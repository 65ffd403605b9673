// SPDX-License-Identifier: MIT
// The system's entropy on POSIX systems: getrandom where the kernel has it
// (Linux), else the C++ runtime's.

#include "detail/platform/entropy.hpp"

#if defined(__linux__)
#include <sys/random.h>
#endif

#include <cerrno>
#include <random>

namespace toolkit::detail {

std::uint64_t entropy_seed() {
    std::uint64_t seed = 0;
#if defined(__linux__)
    // getrandom blocks only before the system has gathered its first
    // entropy at boot, and a signal can cut it short: tried again.
    for (;;) {
        const ssize_t got = getrandom(&seed, sizeof seed, 0);
        if (got == static_cast<ssize_t>(sizeof seed)) return seed;
        if (got < 0 && errno != EINTR) break;
    }
#endif
    // The C++ runtime's entropy, in two 32-bit halves.
    std::random_device device;
    seed = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    return seed;
}

}  // namespace toolkit::detail
