// SPDX-License-Identifier: MIT
// The display services of the text operations (declared in latin1.hpp):
// what the units print goes through the platform's form for standard
// output (latin1_posix.cpp, latin1_windows.cpp), which stands on the rule
// itself (latin1.cpp).

#include "detail/text/latin1.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace toolkit::detail {

namespace {
constexpr std::size_t acc_work_size = 4096;     // convert_for_stdout's own work buffer
constexpr std::size_t putsacc_work_size = 512;  // puts_converted's copy of the message
}  // namespace

char *convert_for_programs(const char *src, char *dst) noexcept {
    // For a text handed to another program: the UTF-8 form on every
    // platform.  The caller gives room for the whole conversion: twice the
    // source plus one.
    const std::string_view text{src};
    latin1_to_display(text, std::span<char>{dst, 2 * text.size() + 1});
    return dst;
}

char *convert_for_stdout(const char *src, char *dest) noexcept {
    // For a text printed on standard output (in a Windows console, its code
    // page).  Through a work buffer of its own, so src and dest may be one
    // buffer.  A conversion longer than 4095 bytes is cut there, between
    // characters.
    std::array<char, acc_work_size> work;
    const std::size_t n = latin1_for_stdout(src, work);
    std::memcpy(dest, work.data(), n + 1);
    return dest;
}

void puts_converted(const char *msg, char *scratch) {
    // Messages are cut at 511 bytes, the size of the work copy, and never
    // inside a character, which would leave half of it to be taken for
    // Latin-1 letters.
    std::array<char, putsacc_work_size> work;
    const std::string_view text{msg};
    const std::size_t n = display_prefix(text, work.size() - 1);
    std::memcpy(work.data(), text.data(), n);
    work[n] = '\0';
    write_for_stdout(convert_for_stdout(work.data(), scratch));
}

void erase_first(char *text, const char *pattern, char *work, std::size_t work_size) noexcept {
    const std::string_view pat{pattern};
    const char *const found = std::strstr(text, pattern);
    if (found == nullptr) return;
    // The tail from the occurrence on is cut to what work holds, then the
    // pattern goes.  memmove keeps this sound even when a caller hands the
    // work area itself (or a part of it) as text.
    const std::size_t tail = strnlen(found, work_size - 1);
    const std::size_t skip = std::min(pat.size(), tail);
    std::memmove(work, found + skip, tail - skip);
    work[tail - skip] = '\0';
    if (skip == 0) {
        // An empty pattern removes nothing: text stays as it is and work
        // holds its (possibly cut) copy.
        return;
    }
    std::memmove(text, work, tail - skip + 1);
}

}  // namespace toolkit::detail
