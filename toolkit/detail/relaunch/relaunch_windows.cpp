// SPDX-License-Identifier: MIT
// The relaunch's process steps in the Windows build (declared in
// relaunch_platform.hpp).  A console program started from the Windows
// desktop always gets a console window of its own, and there is no xterm to
// start: startxterm stops at relaunch_supported(), and the other steps are
// never reached.  They are here so that the toolkit links the same way on
// both platforms.

#include "detail/relaunch/relaunch_platform.hpp"

namespace toolkit::detail {

bool relaunch_supported() { return false; }
bool take_relaunch_marker() { return false; }
bool output_is_terminal() { return true; }
bool graphical_display() { return false; }
std::string desktop_name() { return {}; }
std::optional<std::string> current_folder() { return std::nullopt; }
std::optional<std::string> own_executable() { return std::nullopt; }

window_attempt open_window(const launch_plan &plan, std::string_view desktop, late_window_notice say_waiting) {
    (void)plan;
    (void)desktop;
    (void)say_waiting;
    return {};
}

void show_notice(std::string_view text) { (void)text; }

void start_directly(const launch_plan &plan) { (void)plan; }

}  // namespace toolkit::detail
