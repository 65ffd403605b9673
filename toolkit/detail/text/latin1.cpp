// SPDX-License-Identifier: MIT
// The display conversion (rule and bounds in latin1.hpp).

#include "detail/text/latin1.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace toolkit::detail {

namespace {

constexpr unsigned char byte_at(std::string_view s, std::size_t i) noexcept { return static_cast<unsigned char>(s[i]); }

// Index of the first byte, in memory order, whose bit is set in high_bits
// (a word of 0x80 bits, one per byte, not all clear).
constexpr std::size_t first_high_byte(std::uint64_t high_bits) noexcept {
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<std::size_t>(std::countr_zero(high_bits)) / 8;
    else
        return static_cast<std::size_t>(std::countl_zero(high_bits)) / 8;
}

}  // namespace

std::size_t latin1_to_display(std::string_view src, std::span<char> dst) noexcept {
    const std::size_t room = dst.size() - 1;  // keep one byte for the terminator
    const std::size_t len = src.size();
    const char *const in = src.data();
    char *const out = dst.data();
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < len) {
        if (i + 8 <= len && j + 8 <= room) {
            // Most of any French text is ASCII: eight bytes are copied at a
            // time, and up to the first byte from 80 up when there is one.
            // The bytes stored past that one are rewritten by what follows:
            // each of the eight or more bytes left yields at least one.
            std::uint64_t word;
            std::memcpy(&word, in + i, 8);
            std::memcpy(out + j, &word, 8);
            const std::uint64_t high_bits = word & 0x8080808080808080ULL;
            if (high_bits == 0) {
                i += 8;
                j += 8;
                continue;
            }
            const std::size_t ascii = first_high_byte(high_bits);
            i += ascii;
            j += ascii;
        } else if (byte_at(src, i) < 0x80) {
            if (j + 1 > room) break;
            out[j++] = in[i++];
            continue;
        }

        const display_char c = display_rule(src, i);
        if (c.widened) {
            if (j + 2 > room) break;
            out[j++] = static_cast<char>(0xC3);
            out[j++] = static_cast<char>(byte_at(src, i) - 0x40);
            ++i;
            continue;
        }
        // C3 with its partner, a whole UTF-8 sequence, or 80..DF alone: copied.
        const std::size_t step = c.length;
        if (j + step > room) break;
        for (std::size_t k = 0; k < step; ++k) out[j + k] = in[i + k];
        i += step;
        j += step;
    }
    out[j] = '\0';
    return j;
}

std::size_t display_prefix(std::string_view src, std::size_t limit) noexcept {
    if (src.size() <= limit) return src.size();
    std::size_t i = 0;
    while (i < limit) {
        const std::size_t step = display_rule(src, i).length;
        if (i + step > limit) break;
        i += step;
    }
    return i;
}

std::size_t display_width(std::string_view src) noexcept {
    std::size_t count = 0;
    for (std::size_t i = 0; i < src.size(); ++count) i += std::max<std::size_t>(utf8_sequence_length(src, i), 1);
    return count;
}

}  // namespace toolkit::detail
