// SPDX-License-Identifier: MIT
// The expression typed at the keyboard: AZERTY keys in the expression entry
// mode through a real pseudo-terminal, the quit key with and without the
// quit permission, the empty line, and the pause after an error.
#include "process.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace testsupport;

struct typed_case {
    const char *what;
    std::string keys;    // one burst, Enter included
    std::string echo;    // what the editor shows before its newline
    std::string result;  // the driver's "resultat" line
};

TEST(calc_typed_test, azerty_keys_give_the_expression_and_its_value) {
    const typed_case cases[] = {
        // ( & = é ) µ "  :  (1+2)*3
        {"unshifted top row and operators", "(&=\xc3\xa9)\xc2\xb5\"\r", "(1+2)*3", "resultat 9"},
        // - ( É = à , ' ° : _  :  -(2+0.4)/8, every value rounded to float
        {"sign before a group, comma as point", "-(\xc3\x89=\xc3\xa0,'\xc2\xb0:_\r", "-(2+0.4)/8",
         "resultat -0.300000012"},
        // è \ ; " ? ç  :  7/.3.9 is not a number; 7/3.9 from ';' and '?' giving '.'
        {"backslash, semicolon and question mark", "\xc3\xa8\\\"?\xc3\xa7\r", "7/3.9", "resultat 1.79487181"},
        // digits and operators from the shifted level or the keypad are taken as typed
        {"keys typed as the characters themselves", "2*(3-5)/4+1\r", "2*(3-5)/4+1", "resultat 0"},
        {"empty line", "\r", "", "resultat 1111111"},
        // Q anywhere: the entry hands back a line starting with q
        {"quit handed back", "\xc3\xa9Q\r", "2Q", "resultat -12345678"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        pty_process p({bin_path("calc_typed_driver"), "0"});
        ASSERT_TRUE(p.wait_raw(5s)) << p.output();
        p.write(c.keys);
        ASSERT_TRUE(p.wait_for(c.result + "\r\n", 5s)) << p.output();
        EXPECT_EQ(p.output(), c.echo + "\r\n" + c.result + "\r\n");
        const exit_info e = p.finish(5s);
        EXPECT_TRUE(e.ok()) << describe(e);
    }
}

TEST(calc_typed_test, quit_key_with_permission_ends_the_program) {
    pty_process p({bin_path("calc_typed_driver"), "1"});
    ASSERT_TRUE(p.wait_raw(5s)) << p.output();
    p.write("&q\r");
    const exit_info e = p.finish(5s);
    EXPECT_TRUE(e.ok()) << describe(e);
    EXPECT_EQ(p.output(), "1q\r\n");  // the evaluator never returned
}

TEST(calc_typed_test, error_pauses_in_line_mode_then_returns_the_sentinel) {
    // & : à  :  1/0, then a second expression after the pause.
    pty_process p({bin_path("calc_typed_driver"), "0", "2"});
    ASSERT_TRUE(p.wait_raw(5s)) << p.output();
    p.write("&:\xc3\xa0\r");
    ASSERT_TRUE(p.wait_for("1/0\r\nErreur: Division par 0 !!!\r\n...", 5s)) << p.output();
    ASSERT_TRUE(p.wait_cooked(5s));  // the pause reads a line, not a raw key
    p.write("\r");
    ASSERT_TRUE(p.wait_for("resultat 12345678\r\n", 5s)) << p.output();
    ASSERT_TRUE(p.wait_raw(5s)) << p.output();
    p.write("(\xc3\xa9\r");  // (2: the counts differ
    ASSERT_TRUE(
        p.wait_for("Erreur: 1 parenth\xc3\xa8"
                   "ses ouvertes, 0 parenth\xc3\xa8"
                   "ses fermees...",
                   5s))
        << p.output();
    ASSERT_TRUE(p.wait_cooked(5s));
    p.write("\r");
    ASSERT_TRUE(p.wait_for("resultat 12345678\r\n", 5s)) << p.output();
    const exit_info e = p.finish(5s);
    EXPECT_TRUE(e.ok()) << describe(e);
}

TEST(calc_typed_test, longest_typed_line_is_evaluated_whole) {
    // A sign and 299 ones: the line holds 254 characters, a number of 253
    // digits, far beyond the float range.
    pty_process p({bin_path("calc_typed_driver"), "0"});
    ASSERT_TRUE(p.wait_raw(5s)) << p.output();
    p.write("-" + std::string(299, '&') + "\r");
    ASSERT_TRUE(p.wait_for("resultat -inf\r\n", 5s)) << p.output();
    EXPECT_EQ(p.output(), "-" + std::string(253, '1') + "\r\nresultat -inf\r\n");
    const exit_info e = p.finish(5s);
    EXPECT_TRUE(e.ok()) << describe(e);
}

}  // namespace
