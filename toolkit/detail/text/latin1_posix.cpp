// SPDX-License-Identifier: MIT
// Standard output on POSIX systems (declared in latin1.hpp): the terminal
// is UTF-8, so what goes there is the display rule's form, written through
// stdout like everything else the program prints.

#include "detail/text/latin1.hpp"

#include <cstdio>

namespace toolkit::detail {

std::size_t latin1_for_stdout(std::string_view src, std::span<char> dst) noexcept {
    return latin1_to_display(src, dst);
}

void write_for_stdout(std::string_view converted) { std::fwrite(converted.data(), 1, converted.size(), stdout); }

}  // namespace toolkit::detail
