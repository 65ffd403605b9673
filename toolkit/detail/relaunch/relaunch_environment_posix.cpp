// SPDX-License-Identifier: MIT
// The relaunch marker, read and taken out of the environment when the
// program image starts, and the environment of the programs the relaunch
// starts (declared in relaunch_posix.hpp).  Linked whenever the relaunch
// is: every step reads the marker or passes an environment on.

#include "detail/relaunch/relaunch_posix.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char **environ;

namespace toolkit::detail::relaunch {

namespace {

constexpr const char *marker_name = "TOOLKIT_RELANCE";

// The marker, as the program image found it at its start.  Written once,
// before main, by read_marker_at_start; plain bytes, so that no C++
// initialisation order matters.  A fork copies them with the rest of the
// memory.
constexpr std::size_t marker_capacity = 160;  // far more than a real marker
char marker_at_start[marker_capacity] = {};
// Set when the marker named the very process that started this image.
bool image_started_directly = false;

[[gnu::constructor]] void read_marker_at_start() {
    const char *value = std::getenv(marker_name);
    if (value == nullptr) return;
    const std::string_view marker{value};
    if (marker.size() < marker_capacity) {
        std::memcpy(marker_at_start, marker.data(), marker.size());
        char own[32];
        std::snprintf(own, sizeof own, "d:%ld", static_cast<long>(::getpid()));
        image_started_directly = marker == own;
    }
    ::unsetenv(marker_name);  // no program started later inherits it
}

}  // namespace

bool started_directly() noexcept { return image_started_directly; }

std::string take_marker_at_start() {
    const std::string marker{marker_at_start};
    marker_at_start[0] = '\0';
    return marker;
}

std::vector<std::string> environment_with(std::string_view marker) {
    std::vector<std::string> env;
    for (char **e = environ; e != nullptr && *e != nullptr; ++e)
        if (!std::string_view{*e}.starts_with(marker_prefix)) env.emplace_back(*e);
    if (!marker.empty()) env.push_back(std::string{marker_prefix} + std::string{marker});
    return env;
}

}  // namespace toolkit::detail::relaunch
