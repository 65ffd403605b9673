// SPDX-License-Identifier: MIT
// The display conversion (rule and bounds in latin1.hpp).

#include "detail/latin1.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include "detail/win_api.hpp"

#include <io.h>
#endif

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

// Bytes of src the display rule takes as one character at i: 2 for C3 and
// its partner (1 when C3 ends the text), the sequence's length for any
// other well-formed sequence (two bytes from C2 up: copied byte by byte,
// but one character all the same), else 1.  A cut never falls inside it.
constexpr std::size_t display_step(std::string_view src, std::size_t i) noexcept {
    const unsigned char b = byte_at(src, i);
    if (b == 0xC3) return i + 1 < src.size() ? 2 : 1;
    if (b >= 0xC2) {
        const std::size_t n = utf8_sequence_length(src, i);
        return n != 0 ? n : 1;
    }
    return 1;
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

        const unsigned char b = byte_at(src, i);
        std::size_t step = 1;
        if (b >= 0xE0) {
            // A Latin-1 letter, unless a well-formed sequence starts here;
            // a letter followed by no continuation byte, the case of nearly
            // every French letter, is told at once.
            if (b <= 0xF4 && i + 1 < len && (byte_at(src, i + 1) & 0xC0) == 0x80) [[unlikely]]
                step = std::max<std::size_t>(utf8_sequence_length(src, i), 1);
            if (step == 1) {
                if (j + 2 > room) break;
                out[j++] = static_cast<char>(0xC3);
                out[j++] = static_cast<char>(b - 0x40);
                ++i;
                continue;
            }
        } else if (b >= 0xC2) {
            step = display_step(src, i);
        }
        // C3 with its partner, a whole UTF-8 sequence, or 80..DF alone: copied.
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
        const std::size_t step = display_step(src, i);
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

#if defined(_WIN32)

namespace {

// The code point of the well-formed sequence of n bytes at s.
char32_t decode(std::string_view s, std::size_t n) noexcept {
    static constexpr unsigned lead_bits[] = {0, 0, 0x1F, 0x0F, 0x07};
    char32_t cp = byte_at(s, 0) & lead_bits[n];
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (byte_at(s, k) & 0x3F);
    return cp;
}

// One character in code_page, into out (room for 8 bytes); returns the
// count of bytes.  '?' when the code page lacks it.
std::size_t encode(char32_t cp, unsigned code_page, char *out) noexcept {
    wchar_t wide[2];
    int wide_len = 1;
    if (cp >= 0x10000) {
        wide[0] = static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
        wide[1] = static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        wide_len = 2;
    } else {
        wide[0] = static_cast<wchar_t>(cp);
    }
    BOOL lacked = FALSE;
    int n = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide, wide_len, out, 8, "?", &lacked);
    // Some code pages take neither the flag nor a default character.
    if (n == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
        lacked = FALSE;
        n = WideCharToMultiByte(code_page, 0, wide, wide_len, out, 8, nullptr, nullptr);
    }
    if (n <= 0 || lacked) {
        out[0] = '?';
        return 1;
    }
    return static_cast<std::size_t>(n);
}

// 1252 and 28591 agree with Latin-1 at every letter's value.
constexpr bool latin1_as_is(unsigned code_page) noexcept { return code_page == 1252 || code_page == 28591; }

// The console behind standard output, or nullptr.
HANDLE stdout_console() noexcept {
    const int fd = _fileno(stdout);
    if (fd < 0) return nullptr;
    const std::intptr_t os = _get_osfhandle(fd);
    DWORD mode = 0;
    if (os == -1 || !GetConsoleMode(reinterpret_cast<HANDLE>(os), &mode)) return nullptr;
    return reinterpret_cast<HANDLE>(os);
}

}  // namespace

std::size_t latin1_to_code_page(std::string_view src, std::span<char> dst, unsigned code_page) noexcept {
    const std::size_t room = dst.size() - 1;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < src.size()) {
        const unsigned char b = byte_at(src, i);
        char out[8];
        std::size_t out_len = 1;
        std::size_t step = 1;
        if (b < 0x80) {
            out[0] = static_cast<char>(b);
        } else if (const std::size_t n = utf8_sequence_length(src, i); n != 0) {
            step = n;
            if (code_page == CP_UTF8) {
                std::memcpy(out, src.data() + i, n);
                out_len = n;
            } else {
                out_len = encode(decode(src.substr(i), n), code_page, out);
            }
        } else if (latin1_as_is(code_page)) {
            out[0] = static_cast<char>(b);
        } else if (code_page == CP_UTF8) {
            out[0] = static_cast<char>(0xC0 | (b >> 6));
            out[1] = static_cast<char>(0x80 | (b & 0x3F));
            out_len = 2;
        } else {
            out_len = encode(b, code_page, out);
        }
        if (j + out_len > room) break;
        std::memcpy(dst.data() + j, out, out_len);
        i += step;
        j += out_len;
    }
    dst[j] = '\0';
    return j;
}

std::size_t latin1_for_stdout(std::string_view src, std::span<char> dst) noexcept {
    if (stdout_console() != nullptr) return latin1_to_code_page(src, dst, GetConsoleOutputCP());
    return latin1_to_display(src, dst);
}

void write_for_stdout(std::string_view converted) {
    const HANDLE console = stdout_console();
    if (console == nullptr) {
        std::fwrite(converted.data(), 1, converted.size(), stdout);
        return;
    }
    std::fflush(stdout);
    while (!converted.empty()) {
        DWORD written = 0;
        const auto count = static_cast<DWORD>(std::min<std::size_t>(converted.size(), 1U << 16));
        if (!WriteConsoleA(console, converted.data(), count, &written, nullptr) || written == 0) return;
        converted.remove_prefix(written);
    }
}

#else

std::size_t latin1_for_stdout(std::string_view src, std::span<char> dst) noexcept {
    return latin1_to_display(src, dst);
}

void write_for_stdout(std::string_view converted) { std::fwrite(converted.data(), 1, converted.size(), stdout); }

#endif

// ---------------------------------------------------------------------------
// The display services of the text operations.
// ---------------------------------------------------------------------------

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
