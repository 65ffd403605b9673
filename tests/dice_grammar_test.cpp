// SPDX-License-Identifier: MIT
// The notation is written once, in the dice unit's table: the parser takes
// its tokens from it, lancer's usage prints its lines (lancer_test), and
// the manual pages carry them, which this test checks line by line; and
// the page gives each fault the text of the unit's catalogue.
#include "toolkit.h"
#include "detail/dice/dice_grammar.hpp"

#include "man_page.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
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

// The page's notation block, between its markers.
std::vector<std::string> table_of(const std::string &page) {
    return testsupport::marked_lines(std::string{MAN_DIR} + "/" + page, "notation");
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

// The statuses by the names the page gives them, in the order of their
// values.
#define STATUS(name) \
    status_name { #name, name }
struct status_name {
    const char *name;
    int value;
};
constexpr status_name statuses[] = {
    STATUS(TOOLKIT_DES_VIDE),
    STATUS(TOOLKIT_DES_CARACTERE),
    STATUS(TOOLKIT_DES_NOMBRE_ATTENDU),
    STATUS(TOOLKIT_DES_FACES_ATTENDUES),
    STATUS(TOOLKIT_DES_NOMBRE_TROP_GRAND),
    STATUS(TOOLKIT_DES_NOMBRE_DE_DES),
    STATUS(TOOLKIT_DES_NOMBRE_DE_FACES),
    STATUS(TOOLKIT_DES_REPETITIONS),
    STATUS(TOOLKIT_DES_GARDE),
    STATUS(TOOLKIT_DES_RELANCE),
    STATUS(TOOLKIT_DES_MODIFICATEUR_REPETE),
    STATUS(TOOLKIT_DES_DEPASSEMENT),
    STATUS(TOOLKIT_DES_TAMPON),
    STATUS(TOOLKIT_DES_ECRITURE),
    STATUS(TOOLKIT_DES_DIVISION),
    STATUS(TOOLKIT_DES_SEUIL),
    STATUS(TOOLKIT_DES_PARENTHESE),
    STATUS(TOOLKIT_DES_BORNES),
    STATUS(TOOLKIT_DES_LOI_TROP_GRANDE),
};
#undef STATUS

// The faults' texts are the unit's catalogue's: the page gives each status
// with the text des_message gives for it.
TEST(dice_grammar, the_manual_page_gives_each_fault_its_catalogue_text) {
    static_assert(std::size(statuses) == TOOLKIT_DES_LOI_TROP_GRANDE);
    std::ifstream in(std::string{MAN_DIR} + "/tirandelle-dice.3tirandelle");
    ASSERT_TRUE(in.good());
    // Status name -> the line after its heading, a ".B" that opens a row
    // of the list (after ".TP"); the names met in running text do not count.
    std::map<std::string, std::string> text_of;
    std::string previous;
    std::string heading;
    for (std::string line; std::getline(in, line);) {
        if (!heading.empty()) text_of.emplace(heading, line);
        heading = previous == ".TP" && line.rfind(".B TOOLKIT_DES_", 0) == 0 ? line.substr(3) : "";
        previous = line;
    }
    for (const status_name &s : statuses) {
        SCOPED_TRACE(s.name);
        const std::string message = as_troff(des_message(s.value));
        const auto it = text_of.find(s.name);
        ASSERT_NE(it, text_of.end()) << "the page does not list this status";
        const std::string &line = it->second;
        EXPECT_EQ(line.substr(0, message.size()), message) << line;
        // The text ends there: a colon or a full stop, or the line.
        EXPECT_TRUE(line.size() == message.size() || std::string{":. "}.find(line[message.size()]) != std::string::npos)
            << line;
    }
}

}  // namespace
