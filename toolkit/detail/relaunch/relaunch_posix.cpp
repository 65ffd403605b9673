// SPDX-License-Identifier: MIT
// The relaunch's process steps on Linux and other POSIX systems (declared
// in relaunch_platform.hpp): what the process finds about itself, the
// marker's report and the direct start, here; the window, the notice and
// the pieces they stand on in the files listed in relaunch_posix.hpp.
// Part of the platform layer: it takes its process, socket and signal
// interfaces from the system headers directly.

#include "detail/relaunch/relaunch_platform.hpp"
#include "detail/relaunch/relaunch_posix.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace toolkit::detail {

using namespace relaunch;

namespace {

// A path that a system call fills into a buffer of a given size, read
// again with more room while the buffer may have cut it.
template <typename Fill>
std::optional<std::string> read_path(Fill fill) {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = fill(path.data(), path.size());
        if (n < 0) return std::nullopt;
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace

bool relaunch_supported() { return true; }

bool take_relaunch_marker() {
    if (started_directly()) return true;
    const std::string marker = take_marker_at_start();  // reported once per image (a fork reports on its own)
    if (marker.starts_with(window_marker)) {
        const std::string_view rest = std::string_view{marker}.substr(window_marker.size());
        const auto colon = rest.find(':');
        if (colon == std::string_view::npos) return false;
        return report_window_start(rest.substr(0, colon), rest.substr(colon + 1));
    }
    return false;
}

bool output_is_terminal() { return ::isatty(STDOUT_FILENO) != 0; }

bool graphical_display() {
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char *v = std::getenv(name); v != nullptr && *v != '\0') return true;
    return false;
}

std::string desktop_name() {
    const char *v = std::getenv("XDG_CURRENT_DESKTOP");
    return v != nullptr ? v : "";
}

std::optional<std::string> current_folder() {
    return read_path([](char *buf, std::size_t size) -> ssize_t {
        if (::getcwd(buf, size) != nullptr) return static_cast<ssize_t>(std::strlen(buf));
        return errno == ERANGE ? static_cast<ssize_t>(size) : -1;  // ERANGE: more room
    });
}

std::optional<std::string> own_executable() {
    return read_path([](char *buf, std::size_t size) { return ::readlink("/proc/self/exe", buf, size); });
}

void start_directly(const launch_plan &plan) {
    if (plan.direct_args.empty()) return;
    std::vector<std::string> args = plan.direct_args;
    auto env = environment_with(std::string{direct_marker} + std::to_string(::getpid()));
    auto argv = pointers(args);
    auto envp = pointers(env);
    ::execve(args[0].c_str(), argv.data(), envp.data());
}

}  // namespace toolkit::detail
