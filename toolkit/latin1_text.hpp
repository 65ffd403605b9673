// SPDX-License-Identifier: MIT
// <tirandelle/latin1_text.hpp>: for tools written in C++20, their texts
// written in UTF-8 in the source (so that grep finds them as they are shown)
// and stored as the Latin-1 bytes that the toolkit's operations take (putsacc,
// acc, Titre...), converted at compile time.  Only ASCII and the letters of
// Latin-1 may stand in them: anything else fails the build.  The toolkit's
// own catalogues and the suite's programs are written with it.  Nothing here
// is compiled into the library.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tirandelle {

// Converts the UTF-8 text of `utf8` (n bytes, no terminator) into `out`
// (room for `capacity` bytes, the terminator included); returns its size.
consteval std::size_t utf8_to_latin1(const char *utf8, std::size_t n, char *out, std::size_t capacity) {
    std::size_t size = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        unsigned value = c;
        if (c == 0xC2 || c == 0xC3) {
            if (i + 1 >= n) throw "not UTF-8";
            const auto next = static_cast<unsigned char>(utf8[++i]);
            if (next < 0x80 || next > 0xBF) throw "not UTF-8";
            value = c == 0xC2 ? next : next + 0x40U;
        } else if (c >= 0x80) {
            throw "outside Latin-1";
        }
        if (size + 1 >= capacity) throw "too long";
        out[size++] = static_cast<char>(value);
    }
    return size;
}

// One text of a catalogue: `constexpr latin1_literal name{"é..."};`,
// then name.c_str() or name.view().  Never longer than its UTF-8 form, so
// the same size holds it with its terminator.
template <std::size_t N>
struct latin1_literal {
    std::array<char, N> bytes{};
    std::size_t size = 0;

    consteval latin1_literal(const char (&utf8)[N]) : size{utf8_to_latin1(utf8, N - 1, bytes.data(), N)} {}
    constexpr const char *c_str() const noexcept { return bytes.data(); }
    constexpr std::string_view view() const noexcept { return {bytes.data(), size}; }
};

// The same as a view, for tables of texts: "é..."_latin1 is a
// std::string_view of bytes converted once, at compile time, and kept for
// the whole run; a NUL follows them, so data() is also a C string.
template <latin1_literal text>
consteval std::string_view operator""_latin1() {
    return text.view();
}

}  // namespace tirandelle
