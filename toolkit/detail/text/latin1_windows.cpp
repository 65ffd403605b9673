// SPDX-License-Identifier: MIT
// Standard output on Windows (declared in latin1.hpp and
// latin1_windows.hpp): a console shows bytes in its output code page, so a
// text bound for one is converted to that code page and handed to the
// console itself; any other output (a file, a pipe) takes the display
// rule's form.

#include "detail/text/latin1.hpp"
#include "detail/text/latin1_windows.hpp"

#include "detail/platform/win_api.hpp"

#include <io.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace toolkit::detail {

namespace {

constexpr unsigned char byte_at(std::string_view s, std::size_t i) noexcept { return static_cast<unsigned char>(s[i]); }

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

}  // namespace toolkit::detail
