// Bounded Latin-1 to UTF-8 display conversion shared by linux_acc, acc and
// putsacc.  Not part of the installed interface.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace toolkit::detail {

// Converts src by the display rule into dst and terminates it.  Writes at
// most dst.size() bytes, terminator included; a character whose converted
// form does not fit is dropped whole, so the result is always a cut of the
// full conversion at a character boundary.  Returns the length written,
// terminator excluded.  dst must hold at least one byte.
std::size_t latin1_to_display(std::string_view src, std::span<char> dst) noexcept;

// Length of the longest prefix of src, at most limit bytes, that does not
// end between a C3 byte and the byte it carries along (the pair is one
// character for the display rule).  Used to cut a text that is too long.
std::size_t display_prefix(std::string_view src, std::size_t limit) noexcept;

}  // namespace toolkit::detail
