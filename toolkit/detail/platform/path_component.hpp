// SPDX-License-Identifier: MIT
// The last component of a path, for every piece that names a program or a
// folder by it (the relaunch's terminal programs, Local_user's folder).
// Not part of the installed interface.
#pragma once

#include <string_view>

namespace toolkit::detail {

// What follows the last separator of path, once the trailing separators
// that have another separator before them are gone: /home/joueur/ names
// joueur, a root such as / or C:\ has no name (the empty text).  A path
// without a separator, or an empty separator, is its own last component.
constexpr std::string_view last_component(std::string_view path, std::string_view separator = "/") noexcept {
    if (separator.empty()) return path;
    while (path.size() > separator.size() && path.ends_with(separator) &&
           path.substr(0, path.size() - separator.size()).find(separator) != std::string_view::npos)
        path.remove_suffix(separator.size());
    const auto at = path.rfind(separator);
    return at == std::string_view::npos ? path : path.substr(at + separator.size());
}

}  // namespace toolkit::detail
