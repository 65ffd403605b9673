// The calculator program end to end, as a player uses it in a terminal:
// AZERTY keys without Shift, an error and its pause, a recall with Up, an
// empty line, and q.
#include "process.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace testsupport;

class calculette_session : public ::testing::Test {
protected:
    pty_process p{{CALCULETTE_PATH}};

    // Types keys once the editor waits for them, then waits for the reply.
    void type(const std::string &keys, const std::string &expected) {
        SCOPED_TRACE(keys);
        ASSERT_TRUE(p.wait_raw()) << p.output();
        p.take_output();
        p.write(keys);
        ASSERT_TRUE(p.wait_for(expected)) << "expected [" << expected << "] in [" << p.output() << "]";
    }
};

TEST_F(calculette_session, formulas_error_recall_empty_line_and_quit) {
    ASSERT_TRUE(p.wait_for("< q permet de quitter le programme. >")) << p.output();
    ASSERT_TRUE(p.wait_for("> "));

    // 2*(3+4) typed on the unshifted top row: é * ( " = ' )
    type("\xc3\xa9*(\"=')\r", "= 14\r\n> ");
    EXPECT_NE(p.output().find("2*(3+4)"), std::string::npos) << "echo: " << p.output();

    // 1:0 is 1/0: the French message, then the pause waits for Enter.
    type("&:\xc3\xa0\r", "Erreur: Division par 0 !!!\r\n...");
    ASSERT_TRUE(p.wait_cooked());
    p.write("\r");
    ASSERT_TRUE(p.wait_for("> "));

    // Up twice brings back the first formula.
    type("\x1b[A", "1/0");
    type("\x1b[A", "2*(3+4)");
    type("\r", "= 14\r\n> ");

    type("\r", "Rien \xc3\xa0 calculer.\r\n> ");

    ASSERT_TRUE(p.wait_raw());
    p.write("q\r");
    const exit_info e = p.finish();
    EXPECT_TRUE(e.ok()) << describe(e) << p.output();
    EXPECT_EQ((p.settings().c_lflag & ICANON), static_cast<tcflag_t>(ICANON)) << "terminal left raw";
}

TEST_F(calculette_session, shows_single_precision_results_in_full) {
    ASSERT_TRUE(p.wait_for("> "));
    type("0.1+0.2\r", "= 0.3\r\n");
    type("&:\"\r", "= 0.33333334\r\n");
    type("16777216+1\r", "= 16777216\r\n");
    ASSERT_TRUE(p.wait_raw());
    p.write("Q\r");
    EXPECT_TRUE(p.finish().ok());
}

}  // namespace
