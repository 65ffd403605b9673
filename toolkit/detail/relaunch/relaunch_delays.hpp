// SPDX-License-Identifier: MIT
// How long the relaunch waits where it waits on people or on other
// programs: the notice file left for the desktop's viewer, and a window
// that comes up late.  Each value comes from a function defined alone in an
// object of its own (relaunch_delays.cpp), so that a test program that
// needs shorter waits links its own definitions instead: its object comes
// before the library on the link line, and the library's is then never
// pulled.  The shipped library has no way to change them at run time.  Not
// part of the installed interface.
#pragma once

#include <chrono>

namespace toolkit::detail {

// Seconds from the end of the file opener (or of this process, if it is
// killed first) to the removal of the notice file.
inline constexpr unsigned default_notice_lifetime = 60;

// A Debian alternative of unknown target that ended with success before any
// report may have handed the window to a server of its own (the terminal
// programs that keep one process per user do so when one already runs): the
// window then comes up a little later.  Such a program ends with success
// only once it has handed the command over, so the window is almost sure to
// come; a wait too short for a loaded machine would start the program a
// second time, directly, while it also runs in the late window.  Only an
// alternative that succeeds without ever opening a window waits this long.
inline constexpr std::chrono::seconds default_late_window_grace{20};

unsigned notice_lifetime() noexcept;
std::chrono::milliseconds late_window_grace() noexcept;

}  // namespace toolkit::detail
