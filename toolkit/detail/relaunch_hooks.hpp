// Internal seams of the relaunch, for the tests: how long a notice file
// stays for the desktop's viewer before it is removed, and how long a late
// window is waited for, so that a test sees them without waiting a minute.  Not part of the installed interface.
#pragma once

namespace toolkit::detail {

// Seconds from the end of the file opener (or of this process, if it is
// killed first) to the removal of the notice file.  Pass 0 to put the
// default of 60 seconds back.
void set_notice_lifetime(unsigned seconds) noexcept;

// Seconds a terminal program that ended with success before any report is
// given for its window to come up late.  Pass 0 to put the default of 20
// seconds back.
void set_late_window_grace(unsigned seconds) noexcept;

}  // namespace toolkit::detail
