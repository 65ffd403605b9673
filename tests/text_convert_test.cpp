// Display conversion (linux_acc, acc, putsacc, invers_acc) and character set
// conversion through iconv (exp_iconv, linux_utf_to_iso).  Every Latin-1 or
// UTF-8 byte is written as an escape, so the tests do not depend on the
// encoding of this file.
#include "toolkit.h"
#include "detail/text_hooks.hpp"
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

std::string hex(const std::string &s) {
    std::string h;
    char b[4];
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02X ", c);
        h += b;
    }
    return h;
}

const std::vector<bytes_case> display_cases{
    {"m\xe9moire", "m\xc3\xa9moire"},
    {"\xff", "\xc3\xbf"},
    {"\xe0", "\xc3\xa0"},
    {"parenth\xe8" "ses", "parenth\xc3\xa8" "ses"},
    {"\xc9t\xe9", "\xc9t\xc3\xa9"},           // upper case C9 stays one byte
    {"\xc3\xa9\xc3\x89", "\xc3\xa9\xc3\x89"},          // already UTF-8: unchanged
    {"\xc2\xa0\xdf\xbf\xd0\x96", "\xc2\xa0\xdf\xbf\xd0\x96"},  // C2..DF leads pass
    {"\xc3\xe9", "\xc3\xe9"},                          // the byte after C3 is never converted
    {"\xc3\xc3\xe9", "\xc3\xc3\xc3\xa9"},              // pairs are taken from the left
    {"\xe2\x82\xac", "\xc3\xa2\x82\xac"},              // a three-byte lead is taken for a letter
    {"abc\xc3", "abc\xc3"},                            // a lone C3 pairs with the terminator
    {"\x7f\x80\xbf\xc2\xc4\xdf", "\x7f\x80\xbf\xc2\xc4\xdf"},
    {"", ""},
    {"Tirandelle", "Tirandelle"},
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
        {"m\xc3\xa9moire", "m\xe9moire"},
        {"plain ascii", "plain ascii"},
        {"\xc2\xa0\xc3\x80\xc3\xbf", "\xa0\xc0\xff"},                  // the ends of Latin-1
        {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac"},  // no euro in Latin-1
        {"caf\xe9", "caf\xe9"},                                          // Latin-1 already: invalid UTF-8
        {"ab\xc3", "ab\xc3"},                                            // ends inside a sequence
        {"", ""},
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
    void TearDown() override { toolkit::detail::set_iconv_work_allocator(nullptr); }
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
    toolkit::detail::set_iconv_work_allocator([](std::size_t) -> void * { return nullptr; });
    char dest[32];
    std::memset(dest, '#', sizeof dest);
    EXPECT_EQ(exp_iconv("m\xc3\xa9moire", "UTF8", "ISO_8859-1", dest), dest);
    EXPECT_STREQ(dest, "m\xc3\xa9moire");
}

}  // namespace
