// SPDX-License-Identifier: MIT
// The ASCII character classes that the toolkit's grammars (numbers, dice
// formulas, keys) are written in.  Not the C library's isdigit and
// tolower: those follow the locale, where other bytes may count as digits
// or letters, and take an int that a negative char makes undefined.
#pragma once

namespace toolkit::detail {

// The ten digits, and nothing else.
constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// An ASCII capital in lower case; any other byte as it is.
constexpr char ascii_lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace toolkit::detail
