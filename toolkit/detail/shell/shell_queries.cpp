// SPDX-License-Identifier: MIT
// The reading side of the shell queries (declared in shell_queries.hpp),
// and the cut to a path's last component that Local_user makes on every
// platform.

#include "detail/shell/shell_queries.hpp"

#include "toolkit.h"
#include "detail/platform/path_component.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

struct file_closer {
    void operator()(std::FILE *f) const noexcept { std::fclose(f); }
};

constexpr bool is_ascii_letter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

namespace toolkit::detail {

void read_first_line(const char *path, std::span<char> line) noexcept {
    line[0] = '\0';
    const std::unique_ptr<std::FILE, file_closer> file{std::fopen(path, "r")};
    if (!file) return;
    const int bound = static_cast<int>(std::min<std::size_t>(line.size(), INT_MAX));
    if (std::fgets(line.data(), bound, file.get()) == nullptr) {
        line[0] = '\0';  // fgets leaves the buffer unspecified on a read error
        return;
    }
    // Only a line break that is really there goes: a line that filled the
    // buffer, or a last line without one, keeps all its characters.  The
    // command shell ends its lines with CR LF, which text mode reading turns
    // into LF on Windows only.
    std::size_t n = std::strlen(line.data());
    if (n > 0 && line[n - 1] == '\n') line[--n] = '\0';
    if (n > 0 && line[n - 1] == '\r') line[--n] = '\0';
}

void keep_last_component(char *path, const char *separator, std::span<char> work) noexcept {
    const std::string_view whole{path};
    const std::string_view name = last_component(whole, separator);
    if (name.size() == whole.size()) return;  // nothing to cut: work untouched
    // The name moves to the front; work is left holding it too, as the cuts
    // through it always left it.
    std::memmove(path, name.data(), name.size());
    path[name.size()] = '\0';
    if (name.size() < work.size()) std::memcpy(work.data(), path, name.size() + 1);
}

char *user_name_from(const char *scratch_path, char *buf, std::span<char> work) noexcept {
    read_first_line(scratch_path, std::span<char>{buf, TOOLKIT_LIGNE_SIZE});
    keep_last_component(buf, "\\", work);
    return buf;
}

char *system_drive_from(const char *scratch_path, char *buf) noexcept {
    std::array<char, TOOLKIT_LIGNE_SIZE> line{};
    read_first_line(scratch_path, line);
    // A path that does not begin with a drive (an unexpanded %systemroot%,
    // a network path, an error text) gives no letter rather than a wrong one.
    const bool drive = is_ascii_letter(line[0]) && line[1] == ':';
    buf[0] = drive ? line[0] : '\0';
    buf[1] = '\0';
    return buf;
}

}  // namespace toolkit::detail
