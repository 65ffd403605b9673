// SPDX-License-Identifier: MIT
// The terminal guard's state (declared in terminal_guard.hpp), apart from
// the code: the entry piece and the platform's signal path both read and
// write it, and neither calls the other back.

#include "detail/terminal/terminal_guard.hpp"

namespace toolkit::detail::terminal {

// The settings of standard input found at the first read, and the raw
// settings made from them.  Read once: a change something else makes to the
// terminal later is undone by the next read.
struct termios configuration_initiale {};
struct termios configuration_brute {};

// Set when tcgetattr succeeded at the first read.  When standard input is not
// a terminal there is nothing to switch; and if it became one later (a dup2),
// the all-zero record must never be applied to it.
bool settings_known = false;

// Read by the signal path, hence the type.
// raw_held: an entry or a lone read holds the terminal raw; it is to be raw
// whenever the process runs in the terminal's foreground.
// raw_applied: the raw settings may be in force now.  Set before they are
// applied and cleared after the saved ones are back, so a signal in between
// restores needlessly, never too little.
volatile std::sig_atomic_t raw_held = 0;
volatile std::sig_atomic_t raw_applied = 0;

}  // namespace toolkit::detail::terminal
