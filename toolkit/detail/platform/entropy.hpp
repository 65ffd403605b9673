// SPDX-License-Identifier: MIT
// A seed for the dice when none is given: the system's entropy, taken the
// way each platform offers it (one piece per platform, chosen by CMake).
#pragma once

#include <cstdint>

namespace toolkit::detail {

std::uint64_t entropy_seed();

}  // namespace toolkit::detail
