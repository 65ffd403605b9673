// SPDX-License-Identifier: MIT
// Substring positions and text cutting: index_ch and its shortcuts,
// Efface_char, Efface_n, changeslash, inttochar.
#include "toolkit.h"
#include "process.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using testsupport::bin_path;
using testsupport::run_piped;

constexpr int canary = -7;

TEST(text_index_ch, finds_every_occurrence_in_order) {
    struct index_case {
        std::string text, pattern;
        std::vector<int> positions;
    };
    const std::string fifty(50, ':');
    std::vector<int> all50(50);
    for (int k = 0; k < 50; ++k) all50[static_cast<std::size_t>(k)] = k;
    // Only the first 4095 bytes of a text are searched.
    std::string longtext(5000, '.');
    longtext[10] = '#';
    longtext[4094] = '#';
    longtext[4095] = '#';
    longtext[4500] = '#';
    const std::vector<index_case> cases{
        // clang-format off
        {"x:y:z", ":", {1, 3}},
        {"aaaa", "aa", {0, 1, 2}},
        {"abcabc", "abc", {0, 3}},
        {"abc", "x", {}},
        {"", "x", {}},
        {"ab", "abc", {}},
        {"/usr/local/bin/tool", "/", {0, 4, 10, 14}},
        {fifty, ":", all50},
        {"d\xe9" "j\xe0 \xe9t\xe9", "\xe9", {1, 5, 7}},
        {longtext, "#", {10, 4094}},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("text \"" + c.text.substr(0, 40) + "\" pattern \"" + c.pattern + "\"");
        // One entry more than index_ch may use, to see that nothing is written past the count.
        std::array<int, TOOLKIT_POSITIONS + 1> table;
        table.fill(canary);
        const int n = index_ch(c.text.c_str(), c.pattern.c_str(), table.data());
        ASSERT_EQ(n, static_cast<int>(c.positions.size()));
        EXPECT_EQ(std::vector<int>(table.begin(), table.begin() + n), c.positions);
        for (std::size_t k = static_cast<std::size_t>(n); k < table.size(); ++k) EXPECT_EQ(table[k], canary);
    }
}

TEST(text_index_ch, first_and_last_have_a_defined_answer_for_every_text) {
    struct ends_case {
        std::string text, pattern;
        int first, last;
    };
    const std::vector<ends_case> cases{
        // clang-format off
        {"/usr/local/bin/tool", "/", 0, 14},
        {"x:y:z", ":", 1, 3},
        {"aaaa", "aa", 0, 2},
        {"abc", "x", -1, -1},  // no occurrence: nothing is read from an unset table
        {"", "/", -1, -1},
        {"abc", "", 0, 3},     // an empty pattern matches everywhere, the end included
        // More occurrences than a positions table holds: still an answer, no stop.
        {std::string(80, '/') + "x", "/", 0, 79},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\" pattern \"" + c.pattern + "\"");
        EXPECT_EQ(index_ch_first(c.text.c_str(), c.pattern.c_str()), c.first);
        EXPECT_EQ(index_ch_last(c.text.c_str(), c.pattern.c_str()), c.last);
    }
}

// The 51st occurrence has no entry left: the program says so, pauses for two
// characters and ends with status 1, having printed no positions.
TEST(text_index_ch, fifty_first_occurrence_stops_the_program) {
    const std::string overflow = "\nDepassement de capacite du tableau d'index dans index_ch.\n\n...";
    struct stop_case {
        std::string text, pattern;
    };
    const std::vector<stop_case> cases{
        {std::string(51, ':'), ":"},
        {std::string(200, 'a'), "aa"},
        {"abc", ""},  // an empty pattern always ends in the stop
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("text of " + std::to_string(c.text.size()) + " bytes, pattern \"" + c.pattern + "\"");
        const auto r =
            run_piped({bin_path("text_index_driver"), c.text, c.pattern}, "\n\n", {}, testsupport::millis{5000});
        EXPECT_TRUE(r.status.ok(1)) << testsupport::describe(r.status);
        EXPECT_EQ(r.out, overflow);
    }
    const auto fine =
        run_piped({bin_path("text_index_driver"), std::string(50, ':'), ":"}, "", {}, testsupport::millis{5000});
    EXPECT_TRUE(fine.status.ok(0)) << testsupport::describe(fine.status);
    EXPECT_EQ(fine.out.substr(0, 4), "50: ");
}

// Efface_char works in chfunc; the fixture fills chfunc with a marker so that
// a test sees whether it was touched.
class text_efface_char : public ::testing::Test {
protected:
    static constexpr const char *marker = "untouched";
    void SetUp() override { std::strcpy(chfunc, marker); }
};

TEST_F(text_efface_char, keeps_what_follows_the_first_occurrence) {
    struct cut_case {
        std::string text, pattern, result;
        bool found;
    };
    const std::vector<cut_case> cases{
        {"fg:bg", ":", "bg", true},
        {"x--y--z", "--", "y--z", true},
        {"abc", "x", "abc", false},
        {"abc:", ":", "", true},
        {"abc", "abc", "", true},
        {"abc", "", "abc", true},  // empty pattern: nothing removed, chfunc gets the copy
        {"", "x", "", false},
        {"C:\\Users\\anne", "\\", "Users\\anne", true},
        {"caf\xe9:th\xe9", ":", "th\xe9", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\" pattern \"" + c.pattern + "\"");
        std::strcpy(chfunc, marker);
        std::array<char, 64> buf{};
        std::strcpy(buf.data(), c.text.c_str());
        Efface_char(buf.data(), c.pattern.c_str());
        EXPECT_STREQ(buf.data(), c.result.c_str());
        EXPECT_STREQ(chfunc, c.found ? c.result.c_str() : marker);
    }
}

TEST_F(text_efface_char, repeated_cuts_strip_a_path_to_its_last_part) {
    char path[] = "C:\\Users\\anne\\Documents";
    while (std::strchr(path, '\\') != nullptr) Efface_char(path, "\\");
    EXPECT_STREQ(path, "Documents");
}

TEST_F(text_efface_char, long_tail_is_cut_to_what_chfunc_holds) {
    // The part from the occurrence on is cut at 4095 bytes, the pattern goes:
    // 4094 bytes remain, and neither text nor chfunc is written past its end.
    std::string text = "head:" + std::string(6000, 'a');
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    Efface_char(buf.data(), ":");
    EXPECT_EQ(std::strlen(buf.data()), 4094u);
    EXPECT_EQ(std::string(buf.data()), std::string(4094, 'a'));
    EXPECT_STREQ(chfunc, buf.data());
}

TEST_F(text_efface_char, chfunc_as_the_text_is_cut_safely) {
    std::strcpy(chfunc, "fg:bg");
    Efface_char(chfunc, ":");
    EXPECT_STREQ(chfunc, "bg");
}

TEST(text_small_cuts, efface_n_cuts_at_a_line_break_among_the_last_five_bytes) {
    const std::vector<std::pair<std::string, std::string>> cases{
        // clang-format off
        {"abc\r\n", "abc"},
        {"abc\n", "abc"},
        {"abcdef\r", "abcdef"},
        {"ab\ncd", "ab"},
        {"x\ny\nz", "x"},               // the first break among the five
        {"123456\n7890", "123456"},      // the fifth byte from the end
        {"a\nbcdefgh", "a\nbcdefgh"},    // too far from the end: stays
        {"\n", ""},
        {"", ""},
        {"no break", "no break"},
        // clang-format on
    };
    for (const auto &[in, out] : cases) {
        SCOPED_TRACE("text \"" + in + "\"");
        std::vector<char> buf(in.begin(), in.end());
        buf.push_back('\0');
        Efface_n(buf.data());
        EXPECT_EQ(std::string(buf.data()), out);
    }
}

TEST(text_small_cuts, changeslash_turns_every_backslash) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"d:\\games\\dice", "d:/games/dice"},
        {"\\\\server\\", "//server/"},
        {"a/b", "a/b"},
        {"", ""},
    };
    for (const auto &[in, out] : cases) {
        SCOPED_TRACE("text \"" + in + "\"");
        std::vector<char> buf(in.begin(), in.end());
        buf.push_back('\0');
        changeslash(buf.data());
        EXPECT_EQ(std::string(buf.data()), out);
    }
}

TEST(text_small_cuts, inttochar_writes_at_most_eleven_bytes) {
    const std::vector<std::pair<int, std::string>> cases{
        {2147483647, "2147483647"},
        {-42, "-42"},
        {0, "0"},
        {-999999999, "-999999999"},
        {-1000000000, "-100000000"},
        {-2147483647, "-214748364"},  // eleven characters: the last one does not fit
        {-2147483647 - 1, "-214748364"},
    };
    for (const auto &[n, text] : cases) {
        SCOPED_TRACE(n);
        std::array<char, 16> buf;
        buf.fill('#');
        EXPECT_EQ(inttochar(n, buf.data()), buf.data());
        EXPECT_STREQ(buf.data(), text.c_str());
        EXPECT_EQ(std::string(buf.data() + 11, 5), "#####");
    }
}

}  // namespace
