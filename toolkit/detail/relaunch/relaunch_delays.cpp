// SPDX-License-Identifier: MIT
// The relaunch's waits as shipped (declared in relaunch_delays.hpp).  Alone
// in this object on purpose: a test program defines both functions in an
// object of its own, linked before the library, and this one then never
// comes in, so the library carries no switch for the tests.

#include "detail/relaunch/relaunch_delays.hpp"

namespace toolkit::detail {

unsigned notice_lifetime() noexcept { return default_notice_lifetime; }

std::chrono::milliseconds late_window_grace() noexcept { return default_late_window_grace; }

}  // namespace toolkit::detail
