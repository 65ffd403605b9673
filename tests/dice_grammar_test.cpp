// SPDX-License-Identifier: MIT
// The notation is written once, in the dice unit's table: the parser takes
// its tokens from it, lancer's usage prints its lines (lancer_test), and
// the manual pages carry them, which this test checks line by line.
#include "toolkit.h"
#include "detail/dice_grammar.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace dice = toolkit::detail::dice;

// A Latin-1 line as a manual page writes it: accented letters as groff's
// named characters, the minus and the backslash escaped.
std::string as_troff(const std::string &latin1) {
    static const std::map<unsigned char, std::string> named{
        // clang-format off
        {0xe9, "\\['e]"}, {0xe8, "\\[`e]"}, {0xe0, "\\[`a]"}, {0xea, "\\[^e]"},
        {0xf4, "\\[^o]"}, {0xf9, "\\[`u]"}, {0xe7, "\\[,c]"}, {'-', "\\-"},  {'\\', "\\e"},
        // clang-format on
    };
    std::string out;
    for (const char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        const auto it = named.find(c);
        if (it != named.end()) {
            out += it->second;
        } else {
            EXPECT_LT(c, 0x80) << "a letter this test cannot write for groff: " << int{c};
            out += ch;
        }
    }
    return out;
}

// The lines between a page's markers, without the .nf and .fi around them.
std::vector<std::string> table_of(const std::string &page) {
    std::ifstream in(std::string{MAN_DIR} + "/" + page);
    EXPECT_TRUE(in.good()) << page;
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".\\\" notation-begin", 0) == 0) {
            inside = true;
        } else if (line.rfind(".\\\" notation-end", 0) == 0) {
            inside = false;
        } else if (inside && line != ".nf" && line != ".fi") {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST(dice_grammar, every_help_line_fits_and_comes_from_the_table) {
    std::size_t rows = 0;
    for (int k = 0; des_grammaire(k) != nullptr; ++k, ++rows) {
        const std::string line = des_grammaire(k);
        SCOPED_TRACE(line);
        EXPECT_LE(line.size(), 79u);  // Latin-1: one byte a column
        const dice::help_row &row = dice::help_rows[static_cast<std::size_t>(k)];
        EXPECT_NE(line.find(row.notation), std::string::npos);
        EXPECT_NE(line.find(row.example), std::string::npos);
        EXPECT_EQ(line.substr(line.size() - row.meaning.size()), row.meaning);
        // The example is a formula of the notation.
        EXPECT_EQ(des_verifier(std::string{row.example}.c_str(), nullptr), TOOLKIT_DES_OK);
    }
    EXPECT_EQ(rows, dice::help_rows.size());
    EXPECT_EQ(des_grammaire(-1), nullptr);
}

TEST(dice_grammar, the_manual_pages_carry_the_table) {
    std::vector<std::string> expected;
    for (int k = 0; des_grammaire(k) != nullptr; ++k) expected.push_back(as_troff(des_grammaire(k)));
    for (const char *page : {"lancer.6", "tirandelle-dice.3tirandelle"}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(table_of(page), expected);
    }
}

}  // namespace
