// SPDX-License-Identifier: MIT
// The system's entropy on Windows: the C++ runtime's, which asks the
// system's cryptographic generator.

#include "detail/platform/entropy.hpp"

#include <random>

namespace toolkit::detail {

std::uint64_t entropy_seed() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

}  // namespace toolkit::detail
