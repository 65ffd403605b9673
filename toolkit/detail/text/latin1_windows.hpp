// SPDX-License-Identifier: MIT
// The display conversion for a Windows console, whose output code page
// decides what each byte shows (latin1.hpp has the rule for every other
// output).  Windows builds only.  Not part of the installed interface.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace toolkit::detail {

// For a Windows console whose output code page is code_page: every
// character of src written as that code page has it, '?' when it has none
// (never a look-alike: a best fit shows the infinity sign as the digit 8).
// A well-formed UTF-8 sequence is one character; every other byte is the
// Latin-1 character of that value.  In code page 1252 (what
// accent_redir_dos sets) and 28591 those bytes go as they are: both place
// the Latin-1 letters at their Latin-1 values.  ASCII always goes as it is.
// Same bounds and result as latin1_to_display.
std::size_t latin1_to_code_page(std::string_view src, std::span<char> dst, unsigned code_page) noexcept;

}  // namespace toolkit::detail
