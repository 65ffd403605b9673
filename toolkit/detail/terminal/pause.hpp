// SPDX-License-Identifier: MIT
// The pauses: "..." on standard output, then a wait for the keyboard in the
// terminal's ordinary settings.  (The double pause of the fatal path is in
// fatal.hpp.)
#pragma once

namespace toolkit::detail {

// Waits for one byte; returns it (EOF at the end of input).
int pause_once();

// Waits for Enter (a line feed, or a carriage return typed while the
// terminal was raw) and reads nothing past it; returns the first byte read.
int pause_for_enter();

}  // namespace toolkit::detail
