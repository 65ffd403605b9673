// SPDX-License-Identifier: MIT
// The keys are written once, in the line editor's tables: the manual page
// carries them as a table between its markers, which this test checks line
// by line against the rows the editor is built from.  On a mismatch it
// prints the lines the page should hold.
#include "detail/entry/entry_keys.hpp"

#include "man_page.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

namespace keys = toolkit::detail::keys;

// A key byte of the tables (after the two-byte rule: 0xC3 X looked up as
// X) as groff names the key.
std::string key_name(unsigned char b) {
    static const std::map<unsigned char, std::string> named{
        // clang-format off
        {0xA9, "\\['e]"}, {0x89, "\\['E]"}, {0xA8, "\\[`e]"}, {0x88, "\\[`E]"},
        {0xA7, "\\[,c]"}, {0x87, "\\[,C]"}, {0xA0, "\\[`a]"}, {0x80, "\\[`A]"},
        {0xB5, "\\(mc"},  {0xB0, "\\(de"},  {0xA6, "\\[sc] \\[bb]"}, {0xB9, "\\[`u]"},
        {'"', "\\(dq"},   {'\'', "\\(aq"},  {'-', "\\-"},     {'\\', "\\e"},   {' ', "blank"},
        // clang-format on
    };
    const auto it = named.find(b);
    if (it != named.end()) return it->second;
    EXPECT_TRUE(b > 0x20 && b < 0x7F) << "a key this test cannot write for groff: " << int{b};
    return std::string(1, static_cast<char>(b));
}

// What a key gives in one mode: the character (a blank as "blank"), "*"
// after it when only at the start of the line, a dash (\(em) when the key
// is ignored: "." is a character some modes give.
std::string given(const toolkit::detail::key_entry &e) {
    if (e.out == 0) return "\\(em";
    std::string s = e.out == '-' ? "\\-" : e.out == ' ' ? "blank" : std::string(1, e.out);
    if (e.at_start) s += '*';
    return s;
}

// The page's table: a heading, then one line per row of the editor's
// tables, the columns parted by tabs.  Each line starts with \& so that a
// key such as ' or . is never read as a request.
std::vector<std::string> expected_table() {
    std::vector<std::string> lines{"\\&key\t1\t2\t3\t4\t5\t6\t7\tformula\tfight"};
    for (const keys::row &r : keys::rows) {
        std::string line = "\\&";
        for (std::size_t k = 0; k < r.bytes.size(); ++k) {
            if (k > 0) line += ' ';
            line += key_name(static_cast<unsigned char>(r.bytes[k]));
        }
        for (const auto &e : r.by_mode) line += "\t" + given(e);
        lines.push_back(line);
    }
    return lines;
}

// The page's key table, between its markers.
std::vector<std::string> table_of(const std::string &page) {
    return testsupport::marked_lines(std::string{MAN_DIR} + "/" + page, "keys");
}

TEST(entry_keys_doc, the_manual_page_carries_the_key_tables) {
    const std::vector<std::string> expected = expected_table();
    const std::vector<std::string> found = table_of("tirandelle-entry.3tirandelle");
    std::string block;
    for (const std::string &line : expected) block += line + "\n";
    EXPECT_EQ(found, expected) << "the page's table should read:\n" << block;
}

}  // namespace
