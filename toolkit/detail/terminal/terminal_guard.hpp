// SPDX-License-Identifier: MIT
// The terminal guard's state, shared by the keyboard entry piece
// (terminal_entry.cpp, which switches the settings around reads) and the
// platform's signal path (terminal_posix.cpp or terminal_windows.cpp, chosen
// by CMake), which gives them back however the process ends or stops.
#pragma once

#include "detail/platform/platform.hpp"

#include <csignal>
#include <cstddef>

namespace toolkit::detail::terminal {

// The settings of standard input found at the first read, and the raw ones
// made from them; whether they could be read at all.
extern struct termios configuration_initiale;
extern struct termios configuration_brute;
extern bool settings_known;

// raw_held: an entry or a lone read holds the terminal raw.  raw_applied:
// the raw settings may be in force now.  Read by the signal path.
extern volatile std::sig_atomic_t raw_held;
extern volatile std::sig_atomic_t raw_applied;

// Per platform (the state is defined in terminal_state.cpp).

// Gives the saved settings back if raw ones may be in force and the process
// may touch the terminal: async-signal-safe, idempotent.
void give_back_settings() noexcept;

// Whether this process may change the terminal's settings now.
bool owns_terminal() noexcept;

// Takes over the signals whose default action ends or stops the process,
// so that the settings come back first; left alone when the program handles
// or ignores them itself.
void install_signal_path();

// Bytes already waiting on a terminal when the entry made it raw; 0 when
// nothing can tell.
std::size_t waiting_on_terminal() noexcept;

}  // namespace toolkit::detail::terminal
