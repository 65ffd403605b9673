// SPDX-License-Identifier: MIT
// Display conversion (linux_acc, acc, putsacc, invers_acc, and the width
// the title banner centres by) and character set conversion through iconv
// (exp_iconv, linux_utf_to_iso).  Every Latin-1 or UTF-8 byte is written as
// an escape, so the tests do not depend on the encoding of this file.
#include "support/bytes.hpp"
#include "toolkit.h"
#include "detail/text/latin1.hpp"
#include "platform_seams.hpp"
#include "capture.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct bytes_case {
    std::string in, out;
};

using testsupport::hex;

const std::vector<bytes_case> display_cases{
    // clang-format off
    {"m\xe9moire", "m\xc3\xa9moire"},
    {"\xff", "\xc3\xbf"},
    {"\xe0", "\xc3\xa0"},
    {"parenth\xe8" "ses", "parenth\xc3\xa8" "ses"},
    {"\xc9t\xe9", "\xc9t\xc3\xa9"},           // upper case C9 stays one byte
    {"\xc3\xa9\xc3\x89", "\xc3\xa9\xc3\x89"},          // already UTF-8: unchanged
    {"\xc2\xa0\xdf\xbf\xd0\x96", "\xc2\xa0\xdf\xbf\xd0\x96"},  // C2..DF leads pass
    {"\xc3\xe9", "\xc3\xe9"},                          // the byte after C3 is never converted
    {"\xc3\xc3\xe9", "\xc3\xc3\xc3\xa9"},              // pairs are taken from the left
    {"abc\xc3", "abc\xc3"},                            // a lone C3 pairs with the terminator
    {"\x7f\x80\xbf\xc2\xc4\xdf", "\x7f\x80\xbf\xc2\xc4\xdf"},
    {"", ""},
    {"Tirandelle", "Tirandelle"},
    // Well-formed three- and four-byte UTF-8 sequences pass whole.
    {"\xe2\x82\xac", "\xe2\x82\xac"},                            // euro sign
    {"a\xe2\x80\x94" "b\xe2\x80\x99" "c\xe2\x80\xa6", "a\xe2\x80\x94" "b\xe2\x80\x99" "c\xe2\x80\xa6"},
    {"\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf", "\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf"},
    {"\xf0\x9f\x8e\xb2", "\xf0\x9f\x8e\xb2"},                    // game die, U+1F3B2
    {"\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},  // U+10000, U+10FFFF
    {"\xe9\xe2\x82\xac\xe9", "\xc3\xa9\xe2\x82\xac\xc3\xa9"},      // Latin-1 letters around one
    {"\xc3\xa9\xe2\x82\xac\xc3\xa9", "\xc3\xa9\xe2\x82\xac\xc3\xa9"},
    // Anything else from E0 up is a Latin-1 letter, and what follows it goes
    // by the table one byte at a time.
    {"\xe0\x80\x80", "\xc3\xa0\x80\x80"},                     // overlong forms
    {"\xe0\x9f\xbf", "\xc3\xa0\x9f\xbf"},
    {"\xf0\x8f\xbf\xbf", "\xc3\xb0\x8f\xbf\xbf"},
    {"\xed\xa0\x80", "\xc3\xad\xa0\x80"},                     // a surrogate
    {"\xf4\x90\x80\x80", "\xc3\xb4\x90\x80\x80"},             // past U+10FFFF
    {"\xf5\x80\x80\x80", "\xc3\xb5\x80\x80\x80"},             // no lead from F5 up
    {"\xff\xbf\xbf", "\xc3\xbf\xbf\xbf"},
    {"ab\xe2\x82", "ab\xc3\xa2\x82"},                           // cut by the end of the text
    {"\xf0\x9f\x8e", "\xc3\xb0\x9f\x8e"},
    {"\xe2\x41\x82\xac", "\xc3\xa2\x41\x82\xac"},             // cut by a byte out of range
    {"\xe2\x82\xe9", "\xc3\xa2\x82\xc3\xa9"},
    {"\xf0\x9f\x8e\xe9", "\xc3\xb0\x9f\x8e\xc3\xa9"},
    {"\xe9\xe0\xe8", "\xc3\xa9\xc3\xa0\xc3\xa8"},             // letter after letter
    {"\xc3\xe2\x82\xac", "\xc3\xe2\x82\xac"},                 // C3 takes its partner first
    {"\xc2\xe9", "\xc2\xc3\xa9"},                               // C2..DF leads are copied alone
    // A Latin-1 letter followed by two bytes of 80..BF reads as UTF-8:
    // a, no-break space, left guillemet is U+082B.
    {"\xe0\xa0\xab", "\xe0\xa0\xab"},
    // clang-format on
};

TEST(text_display, linux_acc_converts_byte_exact_and_writes_no_further) {
    for (const auto &c : display_cases) {
        SCOPED_TRACE("source " + hex(c.in));
        // Exactly the room the conversion needs, then a guard zone that must stay.
        std::vector<char> dst(c.out.size() + 1 + 8, '#');
        EXPECT_EQ(linux_acc(c.in.c_str(), dst.data()), dst.data());
        EXPECT_EQ(hex(dst.data()), hex(c.out));
        EXPECT_EQ(std::string(dst.end() - 8, dst.end()), "########");
    }
}

TEST(text_display, acc_converts_into_another_buffer_and_in_place) {
    for (const auto &c : display_cases) {
        SCOPED_TRACE("source " + hex(c.in));
        std::vector<char> dest(2 * c.in.size() + 1, '#');
        EXPECT_EQ(acc(c.in.c_str(), dest.data()), dest.data());
        EXPECT_EQ(hex(dest.data()), hex(c.out));

        std::vector<char> same(2 * c.in.size() + 1, '\0');
        std::memcpy(same.data(), c.in.c_str(), c.in.size() + 1);
        EXPECT_EQ(acc(same.data(), same.data()), same.data());
        EXPECT_EQ(hex(same.data()), hex(c.out));
    }
}

TEST(text_display, acc_cuts_past_4095_bytes_between_characters) {
    struct long_case {
        std::string what, in, out;
    };
    const std::vector<long_case> cases{
        // clang-format off
        {"4095 plain bytes fit exactly", std::string(4095, 'a'), std::string(4095, 'a')},
        {"plain bytes past the limit", std::string(5000, 'a'), std::string(4095, 'a')},
        // 2048 letters would take 4096 bytes: the last one is dropped whole.
        {"letters past the limit", std::string(3000, '\xe9'), [] {
             std::string s;
             for (int k = 0; k < 2047; ++k) s += "\xc3\xa9";
             return s;
         }()},
        {"a pair that would straddle the limit", std::string(4094, 'a') + "\xc3\xa9", std::string(4094, 'a')},
        {"a letter that fills the limit", std::string(4093, 'a') + "\xe9", std::string(4093, 'a') + "\xc3\xa9"},
        {"a sequence that fills the limit", std::string(4092, 'a') + "\xe2\x80\x94",
         std::string(4092, 'a') + "\xe2\x80\x94"},
        {"a sequence that would straddle the limit", std::string(4093, 'a') + "\xe2\x80\x94", std::string(4093, 'a')},
        {"a four-byte one", std::string(4092, 'a') + "\xf0\x9f\x8e\xb2", std::string(4092, 'a')},
        // Any two-byte character, not only the C3 letters: a lone lead byte
        // would show as a stray symbol.
        {"a two-byte one that would straddle the limit", std::string(4094, 'a') + "\xc5\x93", std::string(4094, 'a')},
        {"a two-byte one that fills the limit", std::string(4093, 'a') + "\xc5\x93",
         std::string(4093, 'a') + "\xc5\x93"},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> dest(c.out.size() + 1 + 8, '#');
        acc(c.in.c_str(), dest.data());
        EXPECT_EQ(std::string(dest.data()), c.out);
        EXPECT_EQ(std::string(dest.end() - 8, dest.end()), "########");
    }
}

TEST(text_display, putsacc_prints_the_conversion_as_is_and_leaves_it_in_chfunc) {
    struct print_case {
        std::string what, in, out;
    };
    const std::vector<print_case> cases{
        {"no newline added", "m\xe9moire", "m\xc3\xa9moire"},
        {"message with its own line feeds",
         "\nErreur d'allocation de m\xe9moire, la m\xe9moire vive est insuffisante.\n",
         "\nErreur d'allocation de m\xc3\xa9moire, la m\xc3\xa9moire vive est insuffisante.\n"},
        {"511 bytes are kept", std::string(510, 'a') + "\xe9", std::string(510, 'a') + "\xc3\xa9"},
        {"longer messages are cut at 511 bytes", std::string(600, 'b'), std::string(511, 'b')},
        {"never inside a pair", std::string(510, 'a') + "\xc3\xa9" + "zz", std::string(510, 'a')},
        {"a sequence that ends at 511 bytes is kept", std::string(508, 'a') + "\xe2\x80\x94" + "zz",
         std::string(508, 'a') + "\xe2\x80\x94"},
        // Cut inside, its first two bytes would show as a Latin-1 letter and a
        // stray byte.
        {"never inside a sequence", std::string(509, 'a') + "\xe2\x80\x94" + "zz", std::string(509, 'a')},
        {"nor inside a four-byte one", std::string(508, 'a') + "\xf0\x9f\x8e\xb2", std::string(508, 'a')},
        {"nor inside a two-byte one", std::string(510, 'a') + "\xc5\x93" + "zz", std::string(510, 'a')},
        {"an upper-case Latin-1 letter is a character of its own", std::string(510, 'a') + "\xc9" + "zz",
         std::string(510, 'a') + "\xc9"},
        {"a format sign is printed as it is", "100%d", "100%d"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string printed;
        {
            testsupport::fd_capture cap{1};
            putsacc(c.in.c_str());
            printed = cap.text();
        }
        EXPECT_EQ(hex(printed), hex(c.out));
        EXPECT_EQ(hex(chfunc), hex(c.out));
    }
}

// What the title banner centres by: the characters a terminal shows for
// the converted text.
TEST(text_display, width_counts_characters_shown) {
    struct width_case {
        std::string in;
        std::size_t width;
    };
    const std::vector<width_case> cases{
        // clang-format off
        {"", 0},
        {"Tirandelle", 10},
        {"D\xe9s \xe0 jouer", 11},                        // Latin-1: one byte, one column
        {"D\xc3\xa9s", 3},                                // two-byte UTF-8: one
        {"\xc2\xa0\xdf\xbf", 2},
        {"Jeu \xe2\x80\x94 d\xc3\xa9s \xe2\x80\xa6", 11},    // three-byte: one
        {"\xf0\x9f\x8e\xb2!", 2},                          // four-byte: one
        {"\xc3\xe9", 2},                                  // C3 without its continuation
        {"\xc3", 1},
        {"ab\xe2\x82", 4},                                // cut short: byte by byte
        {"\xe0\x80\x80", 3},                              // overlong
        {"\xed\xa0\x80", 3},                              // surrogate
        {"\xf4\x90\x80\x80", 4},                          // past U+10FFFF
        {"\xc9t\xe9", 3},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("source " + hex(c.in));
        EXPECT_EQ(toolkit::detail::display_width(c.in), c.width);
    }
}

TEST(text_display, invers_acc_returns_dest_and_touches_nothing) {
    char src[] = "m\xc3\xa9moire";
    char dest[] = "dest";
    EXPECT_EQ(invers_acc(src, dest), dest);
    EXPECT_STREQ(src, "m\xc3\xa9moire");
    EXPECT_STREQ(dest, "dest");
}

// ---------------------------------------------------------------------------

TEST(text_charset, utf_to_iso_is_all_or_nothing) {
    const std::vector<bytes_case> cases{
        // clang-format off
        {"m\xc3\xa9moire", "m\xe9moire"},
        {"plain ascii", "plain ascii"},
        {"\xc2\xa0\xc3\x80\xc3\xbf", "\xa0\xc0\xff"},                  // the ends of Latin-1
        {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac"},  // no euro in Latin-1
        {"caf\xe9", "caf\xe9"},                                          // Latin-1 already: invalid UTF-8
        {"ab\xc3", "ab\xc3"},                                            // ends inside a sequence
        {"", ""},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("source " + hex(c.in));
        std::vector<char> dest(c.in.size() + 1, '#');
        EXPECT_EQ(linux_utf_to_iso(c.in.c_str(), dest.data()), dest.data());
        EXPECT_EQ(hex(dest.data()), hex(c.out));

        std::vector<char> same(c.in.begin(), c.in.end());
        same.push_back('\0');
        EXPECT_EQ(linux_utf_to_iso(same.data(), same.data()), same.data());
        EXPECT_EQ(hex(same.data()), hex(c.out));
    }
}

class text_exp_iconv : public ::testing::Test {
protected:
    void TearDown() override { testsupport::seams::set_iconv_work_allocator(nullptr); }
};

TEST_F(text_exp_iconv, converts_between_named_sets_or_leaves_a_copy) {
    struct iconv_case {
        std::string text, from, to, out;
    };
    const std::vector<iconv_case> cases{
        {"m\xe9moire", "ISO_8859-1", "UTF8", "m\xc3\xa9moire"},
        {"m\xc3\xa9moire", "UTF8", "ISO_8859-1", "m\xe9moire"},
        {"m\xc3\xa9moire", "UTF8", "NO-SUCH-SET", "m\xc3\xa9moire"},
        {"m\xc3\xa9moire", "NO-SUCH-SET", "UTF8", "m\xc3\xa9moire"},
        {"\xe2\x82\xac", "UTF8", "ISO_8859-1", "\xe2\x82\xac"},
        // A stateful target: the closing "-" comes only from the final reset.
        {"\xc3\xa9", "UTF8", "UTF-7", "+AOk-"},
        {"", "UTF8", "ISO_8859-1", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(hex(c.text) + " from " + c.from + " to " + c.to);
        std::vector<char> dest(12 * c.text.size() + 1, '#');
        EXPECT_EQ(exp_iconv(c.text.c_str(), c.from.c_str(), c.to.c_str(), dest.data()), dest.data());
        EXPECT_EQ(hex(dest.data()), hex(c.out));
    }
}

TEST_F(text_exp_iconv, without_a_work_area_dest_gets_the_unchanged_copy) {
    testsupport::seams::set_iconv_work_allocator([](std::size_t) -> void * { return nullptr; });
    char dest[32];
    std::memset(dest, '#', sizeof dest);
    EXPECT_EQ(exp_iconv("m\xc3\xa9moire", "UTF8", "ISO_8859-1", dest), dest);
    EXPECT_STREQ(dest, "m\xc3\xa9moire");
}

}  // namespace
