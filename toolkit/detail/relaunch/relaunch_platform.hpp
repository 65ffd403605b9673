// SPDX-License-Identifier: MIT
// The process steps of the terminal window relaunch, behind the decisions
// of the plan (xterm_plan.hpp): what the process finds about itself, the
// start of a terminal window and the wait for the program in it, the notice
// file and the direct start.  relaunch_posix.cpp and the pieces it lists
// have them; the Windows build has relaunch_windows.cpp instead, where no
// relaunch takes place.
// Not part of the installed interface.
#pragma once

#include "detail/relaunch/xterm_plan.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace toolkit::detail {

// False where a program always runs in a console window of its own
// (Windows): startxterm then has nothing to do.
bool relaunch_supported();

// Reads the relaunch marker out of the environment and removes it, so that
// no program started later inherits it.  True only when it shows that this
// very process was started by the relaunch: by the direct start, or in a
// window whose opener is still waiting for it (the opener is then told that
// the program came up).  A value set from outside counts for nothing.
bool take_relaunch_marker();

bool output_is_terminal();

// A display that windows can open on: DISPLAY or WAYLAND_DISPLAY set.
bool graphical_display();

// XDG_CURRENT_DESKTOP, empty when unset.
std::string desktop_name();

std::optional<std::string> current_folder();
std::optional<std::string> own_executable();

// What open_window tried, when it returns.
struct window_attempt {
    bool xterm_started = false;  // xterm itself was started
};

// Starts the plan's command in a terminal window: xterm, then the other
// terminal programs of terminal_order() found on the search path, until the
// program reports from inside a window that it came up there.  Then this
// process waits for that window to close and ends with its status, as
// though it had become the terminal program; the call does not return.  It
// returns when no window came up (none found, none could open its window,
// or the program never started in it), nothing having run.  A signal that
// ends the process while it waits goes to the terminal program first.
//
// A terminal program that ends with success before any report may have
// handed the window to a server of its own, which opens it a little later:
// that wait lasts up to 20 seconds, and once it has lasted a second
// say_waiting (when not null) is called with the program's name and the
// seconds left, so that the wait is said rather than silent.
using late_window_notice = void (*)(std::string_view program, int seconds_left);
window_attempt open_window(const launch_plan &plan, std::string_view desktop, late_window_notice say_waiting);

// Shows a text (UTF-8) to a user who sees no terminal: a file of its own in
// the temporary folder, handed to the desktop's file opener and removed
// once the viewer has had time to read it, even if this process is killed
// meanwhile.
void show_notice(std::string_view text);

// Replaces the process by the program at the plan's full path, with the
// pass-through arguments and the marker that tells it so.  Returns only
// when it cannot be started.
void start_directly(const launch_plan &plan);

}  // namespace toolkit::detail
