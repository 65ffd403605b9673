// SPDX-License-Identifier: MIT
// A tool of the suite typed at in a real pseudo-terminal, as a player does:
// keys sent once its line editor waits for them, the reply awaited.  Shared
// by the tests of the interactive programs (calculette, lancer).
#pragma once

#include "process.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {

class typed_session : public ::testing::Test {
protected:
    explicit typed_session(const std::vector<std::string> &argv) : p{argv} {}

    pty_process p;

    // Types keys once the editor waits for them, then waits for the reply.
    void type(const std::string &keys, const std::string &expected) {
        SCOPED_TRACE(keys);
        ASSERT_TRUE(p.wait_raw()) << p.output();
        p.take_output();
        p.write(keys);
        ASSERT_TRUE(p.wait_for(expected)) << "expected [" << expected << "] in [" << p.output() << "]";
    }

    // After an error, the pause reads in the terminal's line mode: whatever
    // line the player types at its dots is taken whole, so that no part of
    // it comes back as the next entry, which starts empty (Enter alone then
    // gets empty_reply, the program's answer to an empty line).
    void drops_the_line_typed_at_the_pause(const std::string &error_keys, const std::string &error_shown,
                                           const std::string &empty_reply) {
        const struct {
            const char *what;
            std::string at_pause;
        } cases[] = {
            {"a formula", "2+3\n"},
            {"one key", "7\n"},
            {"Enter alone", "\n"},
            {"a line longer than the entry's", std::string(600, '8') + "\n"},
        };
        ASSERT_TRUE(p.wait_for("> ")) << p.output();
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            type(error_keys, error_shown);
            ASSERT_TRUE(p.wait_cooked()) << p.output();
            p.write(c.at_pause);
            ASSERT_TRUE(p.wait_for("> ")) << p.output();
            type("\r", empty_reply + "\r\n> ");
            EXPECT_EQ(p.output(), "\r\n" + empty_reply + "\r\n> ");
        }
    }
};

}  // namespace testsupport
