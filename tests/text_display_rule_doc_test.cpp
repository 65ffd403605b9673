// SPDX-License-Identifier: MIT
// The display rule is written once, in detail/text/latin1.hpp (display_rule); the
// manual page states it as a list of byte ranges, which this test reads and
// holds against the conversion itself: every byte the page names does what
// the page says, and the lone-byte rows leave no byte unsaid.
#include "detail/text/latin1.hpp"

#include "man_page.hpp"

#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace detail = toolkit::detail;

struct rule_row {
    std::string bytes;  // the row's heading: "C3 X", "E0..FF"...
    std::string says;   // the text under it
};

// The rows between the page's markers: each ".TP", its ".B" heading, then
// the text up to the next row or paragraph.
std::vector<rule_row> rows_of(const std::string &page) {
    std::vector<rule_row> rows;
    bool heading = false;
    for (const std::string &line : testsupport::marked_lines(std::string{MAN_DIR} + "/" + page, "display-rule")) {
        if (line == ".TP") {
            heading = true;
        } else if (heading && line.rfind(".B ", 0) == 0) {
            rows.push_back({line.substr(3), ""});
            heading = false;
        } else if (!rows.empty()) {
            rows.back().says += line + " ";
        }
    }
    return rows;
}

std::string converted(const std::string &src) {
    std::array<char, 64> out{};
    const std::size_t n = detail::latin1_to_display(src, out);
    return {out.data(), n};
}

unsigned hex(const std::string &s) { return static_cast<unsigned>(std::stoul(s, nullptr, 16)); }

// The shortest well-formed sequence that `lead` begins.
std::string sequence_from(unsigned lead) {
    const unsigned second = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    std::string s{static_cast<char>(lead), static_cast<char>(second), '\x80'};
    if (lead >= 0xF0) s += '\x80';
    return s;
}

TEST(text_display_rule_doc, the_manual_page_states_the_rule_the_conversion_follows) {
    const std::vector<rule_row> rows = rows_of("tirandelle-text.3tirandelle");
    ASSERT_FALSE(rows.empty());
    const std::regex pair{"([0-9A-F]{2}) X"};
    const std::regex sequence{"([0-9A-F]{2})\\.\\.([0-9A-F]{2}) followed by two or three bytes"};
    const std::regex lone{"([0-9A-F]{2})\\.\\.([0-9A-F]{2})"};
    std::array<bool, 256> said{};
    for (const rule_row &row : rows) {
        SCOPED_TRACE(row.bytes);
        std::smatch m;
        if (std::regex_match(row.bytes, m, pair)) {
            // The byte and whatever byte follows it, copied.
            const auto lead = static_cast<char>(hex(m[1]));
            for (unsigned x = 0; x < 256; ++x) {
                const std::string src{lead, static_cast<char>(x)};
                EXPECT_EQ(converted(src), src) << x;
            }
        } else if (std::regex_match(row.bytes, m, sequence)) {
            for (unsigned lead = hex(m[1]); lead <= hex(m[2]); ++lead) {
                const std::string src = sequence_from(lead) + "a";
                EXPECT_EQ(converted(src), src) << lead;
            }
        } else if (std::regex_match(row.bytes, m, lone)) {
            const bool copied = row.says.starts_with("copied");
            const bool widened = row.says.find("0xC3, then the byte minus 0x40") != std::string::npos;
            ASSERT_NE(copied, widened) << "a row that says neither how it copies nor how it converts: " << row.says;
            for (unsigned b = hex(m[1]); b <= hex(m[2]); ++b) {
                said[b] = true;
                // Followed by a byte that starts nothing, the byte is alone.
                const std::string src{static_cast<char>(b), 'a'};
                const std::string expected = copied ? src : std::string{'\xC3', static_cast<char>(b - 0x40), 'a'};
                EXPECT_EQ(converted(src), expected) << b;
            }
        } else {
            ADD_FAILURE() << "a row this test cannot read";
        }
    }
    for (unsigned b = 0; b < 256; ++b) EXPECT_TRUE(said[b]) << "the page says nothing of the byte " << b << " alone";
}

}  // namespace
