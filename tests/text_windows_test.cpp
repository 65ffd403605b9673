// SPDX-License-Identifier: MIT
// The display conversion in the Windows build (run under Wine): a text in
// the form each console code page needs, and the UTF-8 form when standard
// output is no console (here a pipe, as ctest runs the test).  Every byte
// is written as an escape.
#include "support/bytes.hpp"
#include "toolkit.h"
#include "detail/text/latin1.hpp"
#include "detail/text/latin1_windows.hpp"

#include <gtest/gtest.h>

#include "detail/platform/win_api.hpp"
#include <io.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using testsupport::hex;

std::string in_code_page(const std::string &text, unsigned code_page, std::size_t room) {
    std::vector<char> dst(room + 1, '#');
    const std::size_t n = toolkit::detail::latin1_to_code_page(text, dst, code_page);
    EXPECT_EQ(dst[n], '\0');
    return {dst.data(), n};
}

TEST(text_windows, each_code_page_gets_its_own_bytes) {
    struct page_case {
        const char *what;
        std::string in;
        unsigned code_page;
        std::string out;
    };
    const std::string punctuation = "\xe2\x80\x94\xe2\x80\x99\xe2\x80\xa6\xe2\x82\xac";  // dash ' ... euro
    const std::vector<page_case> cases{
        // clang-format off
        // 1252, after accent_redir_dos: Latin-1 bytes as they are.
        {"Latin-1 letters", "m\xe9moire \xc9t\xe9 \xe0 \xff", 1252, "m\xe9moire \xc9t\xe9 \xe0 \xff"},
        {"Latin-1 controls, 80..9F", "\x80\x97", 1252, "\x80\x97"},
        {"UTF-8 letters", "\xc3\xa9t\xc3\xa9 \xc3\x89", 1252, "\xe9t\xe9 \xc9"},
        {"UTF-8 punctuation 1252 has", punctuation, 1252, "\x97\x92\x85\x80"},
        {"1252 lacks the infinity sign: ?, never the digit 8", "\xe2\x88\x9e", 1252, "?"},
        {"a four-byte character", "\xf0\x9f\x8e\xb2!", 1252, "?!"},
        {"C3 without its continuation: two Latin-1 letters", "\xc3\xe9", 1252, "\xc3\xe9"},
        {"a sequence cut short", "ab\xe2\x82", 1252, "ab\xe2\x82"},
        {"an overlong form", "\xe0\x80\x80", 1252, "\xe0\x80\x80"},
        {"ASCII", "Tirandelle 100%", 1252, "Tirandelle 100%"},
        {"empty", "", 1252, ""},
        {"Latin-1 itself", "m\xe9moire \xe2\x80\x94", 28591, "m\xe9moire ?"},
        // 437 and 850, the consoles' usual code pages.
        {"Latin-1 letters in 437", "m\xe9moire \xc9t\xe9", 437, "m\x82moire \x90t\x82"},
        {"UTF-8 letters in 437", "\xc3\xa9t\xc3\xa9", 437, "\x82t\x82"},
        {"437 lacks this punctuation", punctuation, 437, "????"},
        {"437 has the infinity sign", "\xe2\x88\x9e", 437, "\xec"},
        {"Latin-1 controls in 437", "\x80\x97", 437, "??"},
        {"C3 without its continuation in 437", "\xc3\xe9", 437, "?\x82"},
        {"Latin-1 letters in 850", "m\xe9moire \xc9t\xe9", 850, "m\x82moire \x90t\x82"},
        // 65001: UTF-8, the upper-case Latin-1 letters included.
        {"Latin-1 letters in UTF-8", "m\xe9moire \xc9t\xe9", 65001, "m\xc3\xa9moire \xc3\x89t\xc3\xa9"},
        {"UTF-8 passes", "\xc3\xa9" + punctuation + "\xf0\x9f\x8e\xb2", 65001, "\xc3\xa9" + punctuation + "\xf0\x9f\x8e\xb2"},
        {"cut short, in UTF-8", "ab\xe2\x82", 65001, "ab\xc3\xa2\xc2\x82"},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string{c.what} + ", code page " + std::to_string(c.code_page) + ": " + hex(c.in));
        EXPECT_EQ(hex(in_code_page(c.in, c.code_page, 2 * c.in.size())), hex(c.out));
    }
}

TEST(text_windows, a_character_that_does_not_fit_is_dropped_whole) {
    EXPECT_EQ(hex(in_code_page("a\xe2\x80\x94", 65001, 3)), hex("a"));
    EXPECT_EQ(hex(in_code_page("a\xe2\x80\x94", 1252, 2)), hex("a\x97"));
    EXPECT_EQ(hex(in_code_page("a\xe9", 65001, 2)), hex("a"));
    EXPECT_EQ(hex(in_code_page("a\xe9", 437, 2)), hex("a\x82"));
}

// ctest hands the test a pipe, not a console: the UTF-8 form, as on Linux,
// and linux_acc gives it whatever standard output is.
TEST(text_windows, without_a_console_texts_get_the_utf8_form) {
    DWORD mode = 0;
    ASSERT_FALSE(GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(1)), &mode)) << "standard output is a console";
    char dest[64];
    EXPECT_EQ(hex(acc("m\xe9moire \xe2\x80\x94 \xc9", dest)), hex("m\xc3\xa9moire \xe2\x80\x94 \xc9"));
    EXPECT_EQ(hex(linux_acc("m\xe9moire", dest)), hex("m\xc3\xa9moire"));
}

}  // namespace
