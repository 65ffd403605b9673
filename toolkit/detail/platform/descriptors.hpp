// SPDX-License-Identifier: MIT
// What the check of standard output (system_error.cpp) asks of the
// system's descriptors, one piece per platform.  Not part of the installed
// interface.
#pragma once

namespace toolkit::detail {

// Why writes to descriptor fd fail, asked without writing anything: a
// descriptor that is closed, or open for reading only, or a device that
// refuses even an empty write (/dev/full).  0 when nothing shows, and
// always 0 where the system cannot tell without writing (Windows).
int descriptor_failure(int fd) noexcept;

}  // namespace toolkit::detail
