// SPDX-License-Identifier: MIT
// The relaunch's waits for a test program, so that a test sees a notice
// removed or a late window given up without waiting a minute.  Linked into
// the program as an object of its own, before the library: the linker then
// has both functions already and never takes the library's object that
// defines them (relaunch_delays.cpp), so the shipped library needs no
// switch of its own for the tests.  Both must be defined here: that object
// holds both.

#include "relaunch_delays_for_tests.hpp"

#include "detail/relaunch/relaunch_delays.hpp"

namespace {

unsigned notice_seconds = 0;  // 0: the library's value
unsigned grace_seconds = 0;

}  // namespace

namespace toolkit::detail {

void set_notice_lifetime(unsigned seconds) noexcept { notice_seconds = seconds; }

void set_late_window_grace(unsigned seconds) noexcept { grace_seconds = seconds; }

unsigned notice_lifetime() noexcept { return notice_seconds == 0 ? default_notice_lifetime : notice_seconds; }

std::chrono::milliseconds late_window_grace() noexcept {
    return grace_seconds == 0 ? std::chrono::milliseconds{default_late_window_grace}
                              : std::chrono::seconds{grace_seconds};
}

}  // namespace toolkit::detail
