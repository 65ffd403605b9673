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
        if (i == 0)
            first = line;
        else
            differ = line != first;
    }
    EXPECT_TRUE(differ);
}

// Results that cannot be written are said on standard error, with status 1;
// a closed or full standard error changes nothing.  Without a display the
// program cannot open its window and writes where its output goes.
TEST(app_test, lost_results_are_said_with_status_1) {
    const std::string full =
        "tirandelle : \xc3\xa9"
        "criture impossible sur la sortie : plus de place sur le disque\n";
    const std::string closed =
        "tirandelle : \xc3\xa9"
        "criture impossible sur la sortie : descripteur ferm\xc3\xa9 ou inutilisable\n";
    struct output_case {
        const char *what;
        stream_to out, err;
        int status;
        std::string err_text;
    };
    const output_case cases[] = {
        {"output to /dev/full", stream_to::dev_full, stream_to::usual, 1, full},
        {"output closed", stream_to::closed, stream_to::usual, 1, closed},
        {"output to /dev/full, standard error too", stream_to::dev_full, stream_to::dev_full, 1, ""},
        {"output closed, standard error too", stream_to::closed, stream_to::closed, 1, ""},
        {"output delivered, standard error full", stream_to::usual, stream_to::dev_full, 0, ""},
        {"output delivered, standard error closed", stream_to::usual, stream_to::closed, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        spawn_options opts;
        opts.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "TOOLKIT_RELANCE"};
        opts.out = c.out;
        opts.err = c.err;
        const auto r = run_piped({TIRANDELLE_PATH}, "\n", opts, 10s);
        EXPECT_TRUE(r.status.ok(c.status)) << describe(r.status) << r.err;
        EXPECT_EQ(r.err, c.err_text);
        if (c.out == stream_to::usual) {
            // The window cannot open: said, then the rolls, in the pipe.
            const auto eol = r.out.rfind("\n...");
            ASSERT_NE(eol, std::string::npos) << r.out;
            expect_results_line(r.out.substr(r.out.rfind('\n', eol - 1) + 1, eol - r.out.rfind('\n', eol - 1) - 1));
        }
    }
}

// Played at a terminal whose output goes to a full disk: the player sees
// the message on the terminal (standard error), and the status says it.
TEST(app_test, a_full_output_under_a_terminal_is_said_on_the_terminal) {
    spawn_options opts;
    opts.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "TOOLKIT_RELANCE"};
    opts.out = stream_to::dev_full;
    pty_process p({TIRANDELLE_PATH}, opts);
    ASSERT_TRUE(p.wait_cooked());
    p.write("\r");
    const exit_info e = p.finish();
    EXPECT_TRUE(e.ok(1)) << describe(e) << p.output();
    // The Enter typed at the pause, echoed by the terminal, then the message.
    EXPECT_EQ(p.output(),
              "\r\ntirandelle : \xc3\xa9"
              "criture impossible sur la sortie : plus de place sur le disque\r\n");
}

}  // namespace
