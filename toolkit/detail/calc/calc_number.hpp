// SPDX-License-Identifier: MIT
// How the evaluator reads a number: the double nearest to the decimal text,
// narrowed to float.  Not part of the installed interface.
#pragma once

#include "detail/text/ascii.hpp"

#include <array>
#include <cassert>
#include <cfloat>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <system_error>

namespace toolkit::detail {

// The exact powers of ten of a double: 10^22 is the last one whose digits
// fit the 53-bit significand.
inline constexpr std::array<double, 23> exact_powers_of_ten = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};

// Reads the number that starts at text[pos], a digit, and moves pos past its
// run: every digit and '.' that follows without a break, which is one token
// of the evaluator.  The value is what the C library's atof reads from the
// run in the POSIX locale: digits, at most one '.', digits, so a second '.'
// ends it ('1.2.3' is 1.2): the double nearest to that decimal value (ties
// to even), narrowed to float; a value beyond the float range becomes
// infinity.
//
// Most numbers of a formula are short, so they take a fast path that gives
// the very same double: with at most 15 significant digits the digits are
// an integer m below 2^53, exact in a double, and with at most 22 digits
// after the point 10^k is exact too; the one IEEE division m / 10^k is then
// rounded once, to the double nearest to the decimal value, which is what
// the general reader finds.  Longer numbers go through std::from_chars,
// which reads the same double and, unlike atof, never looks at the locale
// (a program in a French locale would otherwise read '2.5' as 2).
//
// The fast path relies on double arithmetic being done in double (not in
// the 80-bit x87 registers); elsewhere every number takes the general way.
//
// static: each user gets its own copy, which the compiler then folds into
// the evaluator's loop (a call per number costs a tenth of the evaluation).
static inline float read_decimal(std::string_view text, std::size_t &pos) noexcept {
    const char *const start = text.data() + pos;
    const char *const end = text.data() + text.size();
    assert(start < end && is_digit(*start));
    const char *p = start;

    // The value: digits, then a point and digits.  m gathers the significant
    // digits (exact while there are at most 19 of them; only up to 15 are
    // used); zeros in front of the first non-zero digit are not significant.
    std::uint64_t m = 0;
    while (p < end && *p == '0') ++p;
    const char *first = p;
    while (p < end && is_digit(*p)) m = m * 10 + static_cast<std::uint64_t>(*p++ - '0');
    std::ptrdiff_t significant = p - first;
    std::ptrdiff_t after_point = 0;
    if (p < end && *p == '.') {
        const char *point = ++p;
        if (significant == 0)
            while (p < end && *p == '0') ++p;
        first = p;
        while (p < end && is_digit(*p)) m = m * 10 + static_cast<std::uint64_t>(*p++ - '0');
        significant += p - first;
        after_point = p - point;
    }
    const char *const value_end = p;

    // The rest of the run ('.3' in '1.2.3') belongs to the token, not to the value.
    while (p < end && (is_digit(*p) || *p == '.')) ++p;
    pos = static_cast<std::size_t>(p - text.data());

#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
    if (significant <= 15) {
        if (after_point == 0) return static_cast<float>(static_cast<double>(m));
        if (after_point < static_cast<std::ptrdiff_t>(exact_powers_of_ten.size()))
            return static_cast<float>(static_cast<double>(m) /
                                      exact_powers_of_ten[static_cast<std::size_t>(after_point)]);
    }
#endif
    double d = 0.0;
    const auto [stop, ec] = std::from_chars(start, value_end, d);
    // A run of at most 254 characters stays far inside the double range (its
    // value is below 10^254); the narrowing is where 40 digits or more
    // become infinity.
    (void)stop;
    assert(ec == std::errc{});
    if (ec != std::errc{}) d = 0.0;
    return static_cast<float>(d);
}

}  // namespace toolkit::detail
