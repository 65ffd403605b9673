// SPDX-License-Identifier: MIT
// Where the relaunch looks for folders and programs: the temporary folder
// and the search path (declared in relaunch_posix.hpp).

#include "detail/relaunch/relaunch_posix.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace toolkit::detail::relaunch {

// A relative or empty TMPDIR, or one naming no existing folder, falls back to /tmp; a link to a
// folder counts, since stat follows links.
std::string temp_folder() {
    const char *dir = std::getenv("TMPDIR");
    struct stat st {};
    if (dir != nullptr && *dir == '/' && ::stat(dir, &st) == 0 && S_ISDIR(st.st_mode)) return dir;
    return "/tmp";
}

std::optional<std::string> find_program(std::string_view name) {
    const char *env = std::getenv("PATH");
    std::string path;
    if (env != nullptr && *env != '\0') {
        path = env;
    } else {
        // The count confstr gives includes the terminating null, so the buffer has room for it;
        // the strlen resize below drops it again.
        const std::size_t n = ::confstr(_CS_PATH, nullptr, 0);
        path.resize(n);
        if (n == 0 || ::confstr(_CS_PATH, path.data(), n) == 0) path = "/bin:/usr/bin";
        path.resize(std::strlen(path.c_str()));
    }
    std::string_view rest = path;
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        // An entry with no ':' after it is the last; "/a::/b" yields an empty entry in the middle,
        // which is skipped below.
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        if (!folder.starts_with('/')) continue;
        std::string candidate{folder};
        candidate += '/';
        candidate += name;
        struct stat st {};
        // The first regular file this process may execute wins; a folder or an unexecutable file
        // of that name is passed over, so a later entry may still match.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

}  // namespace toolkit::detail::relaunch
