// SPDX-License-Identifier: MIT
// The title banner, byte for byte, drawn in a terminal (where the relaunch
// returns at once).
#include "process.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

std::string hex(std::string_view s) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : s) {
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

std::string repeat(std::string_view s, std::size_t times) {
    std::string out;
    for (std::size_t k = 0; k < times; ++k) out += s;
    return out;
}

std::string banner(std::size_t before, std::string_view shown, std::size_t after) {
    const std::string dashes(76, '-'), blanks(76, ' ');
    return "</" + dashes + "\\>\r\n" +                                                                 //
           "/ " + blanks + " \\\r\n" +                                                                 //
           "|" + std::string(before, ' ') + std::string{shown} + std::string(after, ' ') + " |\r\n" +  //
           "\\ " + blanks + " /\r\n" +                                                                 //
           "<\\" + dashes + "/>\r\n" +                                                                 //
           "< q permet de quitter le programme. >\r\n";
}

struct titre_case {
    const char *label;
    std::string title;
    std::size_t before;  // blanks before the title
    std::string shown;   // the title as the terminal gets it
    std::size_t after;   // blanks after it
};

// Draws each case's banner through the driver (extra: its arguments after
// the title) and compares it byte for byte.
void expect_banners(std::span<const titre_case> cases, const std::vector<std::string> &extra) {
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> argv{bin_path("console_titre_driver"), hex(c.title)};
        argv.insert(argv.end(), extra.begin(), extra.end());
        pty_process p(argv);
        const exit_info e = p.finish(5s);
        EXPECT_TRUE(e.ok()) << describe(e);
        EXPECT_EQ(p.output(), banner(c.before, c.shown, c.after));
    }
}

TEST(console_titre, framed_centred_title_then_quit_hint) {
    const titre_case cases[] = {
        {"empty", "", 39, "", 38},
        {"1 byte", "x", 39, "x", 37},
        {"Tirandelle, 10 bytes", "Tirandelle", 34, "Tirandelle", 33},
        {"11 bytes", "Tirandelles", 34, "Tirandelles", 32},
        {"76 bytes: 80 columns", std::string(76, 'T'), 1, std::string(76, 'T'), 0},
        {"77 bytes: 81 columns", std::string(77, 'T'), 1, std::string(77, 'T'), 0},
        {"78 bytes: 81 columns", std::string(78, 'T'), 0, std::string(78, 'T'), 0},
        {"79 bytes: 82 columns", std::string(79, 'T'), 0, std::string(79, 'T'), 0},
        {"80 bytes: no blank on either side", std::string(80, 'T'), 0, std::string(80, 'T'), 0},
        {"300 bytes: no blank on either side", std::string(300, 'T'), 0, std::string(300, 'T'), 0},
        {"Latin-1 accents count one column each", "D\xe9s \xe0 jouer", 34, "D\xc3\xa9s \xc3\xa0 jouer", 32},
        {"Latin-1 upper case too, copied as it is", "\xc9t\xe9", 38, "\xc9t\xc3\xa9", 36},
        // A UTF-8 sequence, of two to four bytes, is one character shown.
        {"UTF-8 accents count one", "D\xc3\xa9s", 38, "D\xc3\xa9s", 36},
        {"three-byte punctuation counts one", "Jeu \xe2\x80\x94 d\xc3\xa9s \xe2\x80\xa6", 34,
         "Jeu \xe2\x80\x94 d\xc3\xa9s \xe2\x80\xa6", 32},
        {"a four-byte character counts one", "\xf0\x9f\x8e\xb2 D\xe9s", 37, "\xf0\x9f\x8e\xb2 D\xc3\xa9s", 35},
        {"76 three-byte characters: 80 columns", repeat("\xe2\x80\x94", 76), 1, repeat("\xe2\x80\x94", 76), 0},
        {"77 of them: 81 columns", repeat("\xe2\x80\x94", 77), 1, repeat("\xe2\x80\x94", 77), 0},
        // Not a sequence: each byte is a Latin-1 character.
        {"a sequence cut short", "ab\xe2\x82", 37, "ab\xc3\xa2\x82", 36},
    };
    expect_banners(cases, {});
}

// The title may already stand in chfunc, where it is converted: it is read
// whole before any of it is overwritten.
TEST(console_titre, title_held_in_chfunc) {
    const titre_case cases[] = {
        {"Latin-1 accents", "\xe9t\xe9 \xe0 la plage", 32, "\xc3\xa9t\xc3\xa9 \xc3\xa0 la plage", 31},
        {"UTF-8 passes", "Jeu \xe2\x80\x94 d\xc3\xa9s", 35, "Jeu \xe2\x80\x94 d\xc3\xa9s", 33},
        {"300 Latin-1 letters", std::string(300, '\xe9'), 0, repeat("\xc3\xa9", 300), 0},
    };
    expect_banners(cases, {"chfunc"});
}

}  // namespace
