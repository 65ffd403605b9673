// SPDX-License-Identifier: MIT
// The shell operations on POSIX systems (declared in shell.hpp).  There is
// no such shell: no command runs and no file is made.  The code page
// operations do nothing, since the terminal is UTF-8 and the toolkit
// converts its Latin-1 texts when it writes them; the user's folder name is
// the last component of the home folder ($HOME, else the user database's
// entry); there are no drive letters.

#include "detail/shell/shell.hpp"

#include "toolkit.h"
#include "detail/shell/shell_queries.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace toolkit::detail {

namespace {

// Copies src into dst (dst.size() bytes, terminator included), cut to fit.
void copy_bounded(std::string_view src, std::span<char> dst) noexcept {
    const std::size_t n = std::min(src.size(), dst.size() - 1);
    std::memcpy(dst.data(), src.data(), n);
    dst[n] = '\0';
}

}  // namespace

void set_code_page_latin1() {}
void set_code_page_oem() {}

char *user_folder_name(char *buf, std::span<char> work) {
    const char *home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        const struct passwd *entry = getpwuid(getuid());
        home = entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
    }
    // Cut the whole path first, so that a long one still gives its own last
    // component, then copy that into the caller's 255 bytes.
    std::array<char, TOOLKIT_CHFUNC_SIZE - 1> path{};
    copy_bounded(home, path);
    keep_last_component(path.data(), "/", work);
    copy_bounded(path.data(), std::span<char>{buf, TOOLKIT_LIGNE_SIZE});
    return buf;
}

char *system_drive(char *buf) {
    buf[0] = '\0';
    return buf;
}

}  // namespace toolkit::detail
