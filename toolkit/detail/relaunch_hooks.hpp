// SPDX-License-Identifier: MIT
// Internal seam of the relaunch, for the tests: how long a notice file stays
// for the desktop's viewer before it is removed, so that a test sees the
// removal without waiting a minute.  Not part of the installed interface.
#pragma once

namespace toolkit::detail {

// Seconds from the end of the file opener (or of this process, if it is
// killed first) to the removal of the notice file.  Pass 0 to put the
// default of 60 seconds back.
void set_notice_lifetime(unsigned seconds) noexcept;

}  // namespace toolkit::detail
