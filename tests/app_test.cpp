// SPDX-License-Identifier: MIT
// The dice program end to end, as a player runs it in a terminal.
#include "process.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

using namespace testsupport;

// The results line: ten values 1..20, each followed by two blanks.
const std::regex results_line{R"(^((?:[1-9]|1[0-9]|20)  ){10}$)"};

void expect_results_line(const std::string &line) {
    EXPECT_TRUE(std::regex_match(line, results_line)) << "results line: [" << line << "]";
}

TEST(app_test, rolls_ten_d20_then_waits_for_enter) {
    pty_process p({TIRANDELLE_PATH});
    ASSERT_TRUE(p.wait_for("...")) << p.output();
    // The terminal turns the newline into CR LF; nothing follows the prompt.
    const std::string out = p.output();
    const auto eol = out.find("\r\n");
    ASSERT_NE(eol, std::string::npos) << out;
    expect_results_line(out.substr(0, eol));
    EXPECT_EQ(out.substr(eol), "\r\n...");

    p.write("\r");
    const exit_info e = p.finish();
    EXPECT_TRUE(e.ok()) << describe(e);
}

TEST(app_test, ends_at_once_when_input_is_at_end_of_file) {
    spawn_options opts;
    opts.stdin_devnull = true;
    pty_process p({TIRANDELLE_PATH}, opts);
    const exit_info e = p.finish(5s);
    EXPECT_TRUE(e.ok()) << describe(e) << "\n" << p.output();
    const std::string out = p.output();
    const auto eol = out.find("\r\n");
    ASSERT_NE(eol, std::string::npos) << out;
    expect_results_line(out.substr(0, eol));
    EXPECT_EQ(out.substr(eol), "\r\n...");
}

TEST(app_test, two_runs_give_independent_rolls) {
    // Seeded from the clock's microseconds: twenty runs all alike would
    // mean the seed ignores them (chance of a false alarm: negligible).
    std::string first;
    bool differ = false;
    for (int i = 0; i < 20 && !differ; ++i) {
        spawn_options opts;
        opts.stdin_devnull = true;
        pty_process p({TIRANDELLE_PATH}, opts);
        ASSERT_TRUE(p.finish(5s).ok());
        const std::string line = p.output().substr(0, p.output().find("\r\n"));
        if (i == 0) first = line;
        else differ = line != first;
    }
    EXPECT_TRUE(differ);
}

}  // namespace
