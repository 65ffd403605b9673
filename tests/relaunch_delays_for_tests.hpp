// SPDX-License-Identifier: MIT
// Shorter relaunch waits for a test program: relaunch_delays_for_tests.cpp
// defines the relaunch's wait functions in place of the library's, and
// these set what they give.
#pragma once

namespace toolkit::detail {

// Seconds from the end of the file opener (or of this process, if it is
// killed first) to the removal of the notice file.  Pass 0 to put the
// default back.
void set_notice_lifetime(unsigned seconds) noexcept;

// Seconds a terminal program that ended with success before any report is
// given for its window to come up late.  Pass 0 to put the default back.
void set_late_window_grace(unsigned seconds) noexcept;

}  // namespace toolkit::detail
