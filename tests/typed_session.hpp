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

    // Keys typed ahead over an error's pause are kept: the pause ends on the
    // first Enter after the error, raw (a carriage return, typed or pasted
    // while the editor waited) or through the terminal's line mode (a line
    // feed, typed at the dots), and what follows that Enter is the start of
    // the next entry.  The error is error_keys then Enter; each formula is
    // its keys then Enter, and its reply is looked for in order.
    struct formula {
        std::string keys, reply;
    };
    void keeps_what_follows_the_enter_at_the_pause(const std::string &error_keys, const std::string &error_shown,
                                                   const formula &a, const formula &b, const formula &c) {
        const auto replies_in_order = [&](const std::string &out, std::vector<const formula *> order) {
            std::size_t at = 0;
            for (const formula *f : order) {
                const auto found = out.find(f->reply, at);
                EXPECT_NE(found, std::string::npos) << "[" << f->reply << "] in order in [" << out << "]";
                if (found == std::string::npos) return;
                at = found + f->reply.size();
            }
        };
        ASSERT_TRUE(p.wait_for("> ")) << p.output();
        {
            SCOPED_TRACE("the error, the pause's Enter and a formula pasted while the editor waits, then two typed");
            ASSERT_TRUE(p.wait_raw()) << p.output();
            p.take_output();
            p.write(error_keys + "\r\r" + a.keys + "\r");
            ASSERT_TRUE(p.wait_for(a.reply + "\r\n> ")) << p.output();
            EXPECT_NE(p.output().find(error_shown), std::string::npos) << p.output();
            type(b.keys + "\r", b.reply + "\r\n> ");
            type(c.keys + "\r", c.reply + "\r\n> ");
        }
        {
            SCOPED_TRACE("Enter and a formula typed quickly at the dots, in the terminal's line mode, then one typed");
            type(error_keys + "\r", error_shown);
            ASSERT_TRUE(p.wait_cooked()) << p.output();
            p.take_output();
            p.write("\r" + a.keys + "\r");
            ASSERT_TRUE(p.wait_for(a.reply + "\r\n> ")) << p.output();
            type(b.keys + "\r", b.reply + "\r\n> ");
            EXPECT_EQ(p.output().find(a.keys + b.keys), std::string::npos) << "two lines joined: " << p.output();
        }
        {
            SCOPED_TRACE("a pasted block: the error, the pause's Enter, then three formulas");
            ASSERT_TRUE(p.wait_raw()) << p.output();
            p.take_output();
            p.write(error_keys + "\r\r" + a.keys + "\r" + b.keys + "\r" + c.keys + "\r");
            ASSERT_TRUE(p.wait_for(c.reply + "\r\n> ")) << p.output();
            replies_in_order(p.output(), {&a, &b, &c});
        }
    }
};

}  // namespace testsupport
