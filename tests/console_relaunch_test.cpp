// The relaunch as a program meets it, without any X display: in a
// terminal, and without xterm on the search path, with and without a
// terminal.  The search path holds only a folder of the test's own, with a
// recording desktop opener where the test wants one.
#include "console_support.hpp"
#include "process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace testsupport;
using console_test::fs::exists;
using console_test::read_file;
using console_test::read_records;
using console_test::temp_dir;
using strings = std::vector<std::string>;

const std::string driver = bin_path("console_relaunch_driver");

// What the terminal shows: converted to UTF-8.
const std::string missing_message_utf8 =
    "\nxterm n'a pas \xc3\xa9t\xc3\xa9 trouv\xc3\xa9, il est conseill\xc3\xa9 d'installer xterm.\n";
// What the notice holds: Latin-1.
const std::string notice_latin1 =
    "xterm n'a pas \xe9t\xe9 trouv\xe9, il est n\xe9" "cessaire pour une utilisation de Talvorne hors terminal.\n"
    "Sans xterm, Talvorne doit \xea" "tre ex\xe9" "cut\xe9 depuis le terminal.\n";

std::string crlf(std::string s) {
    for (std::size_t at = 0; (at = s.find('\n', at)) != std::string::npos; at += 2) s.replace(at, 1, "\r\n");
    return s;
}

// A world without xterm: private bin, temporary and record folders.
struct console_without_xterm : ::testing::Test {
    temp_dir bin, tmp, work;
    std::string record = work / "record";

    spawn_options options() const {
        spawn_options o;
        o.env = {{"PATH", bin.path().string()},
                 {"TMPDIR", tmp.path().string()},
                 {"CONSOLE_DRIVER_RECORD", record}};
        o.unset_env = {"DISPLAY", "TOOLKIT_RELANCE_DIRECTE"};
        o.cwd = work.path().string();
        return o;
    }
};

TEST_F(console_without_xterm, in_a_terminal_without_the_keyword_returns_at_once) {
    const strings cases[] = {{}, {"x", "y z"}, {"swxterm2"}, {"SWXTERM"}, {"swxter"}, {"a", "swxterm"}};
    for (const auto &args : cases) {
        SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
        strings argv{driver};
        argv.insert(argv.end(), args.begin(), args.end());
        pty_process p(argv, options());
        const exit_info e = p.finish(5s);
        EXPECT_TRUE(e.ok()) << describe(e);
        EXPECT_TRUE(p.output().starts_with("go on:")) << p.output();  // nothing printed before
        const auto runs = read_records(record);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_TRUE(runs[0].tty);
        EXPECT_EQ(runs[0].argv, argv);
        console_test::fs::remove(record);
    }
}

TEST_F(console_without_xterm, keyword_in_a_terminal_says_so_and_starts_again_in_the_same_terminal) {
    console_test::install_recording_opener(bin.path(), work.path());
    pty_process p({driver, "swxterm", "a", "b"}, options());
    ASSERT_TRUE(p.wait_for("go on:", 5s)) << p.output();
    const exit_info e = p.finish(5s);
    EXPECT_TRUE(e.ok()) << describe(e);
    EXPECT_EQ(p.output(), crlf(missing_message_utf8 + "go on:[a][b]\n"));

    const auto runs = read_records(record);
    ASSERT_EQ(runs.size(), 1u);  // the first process was replaced before its record
    EXPECT_TRUE(runs[0].tty);
    EXPECT_EQ(runs[0].argv, (strings{driver, "a", "b"}));  // two arguments, keyword dropped
    EXPECT_FALSE(exists(work / "opened.log")) << "no notice in a terminal";
    EXPECT_FALSE(exists(work / "temp.tmp"));
}

TEST_F(console_without_xterm, xterm_without_a_display_is_not_started_and_the_program_goes_on) {
    // An xterm on the search path that would only record having been run:
    // with no display the real one would die at once and take the run with it.
    console_test::write_file(bin.path() / "xterm",
                             "#!/bin/sh\n/usr/bin/touch '" + (work / "xterm-ran") + "'\n", true);
    pty_process p({driver, "swxterm", "a"}, options());
    const exit_info e = p.finish(5s);
    EXPECT_TRUE(e.ok()) << describe(e);
    EXPECT_EQ(p.output(), crlf(missing_message_utf8 + "go on:[a]\n"));
    EXPECT_FALSE(exists(work / "xterm-ran"));
}

TEST_F(console_without_xterm, program_found_through_the_search_path_starts_again_from_where_it_lies) {
    auto opts = options();
    opts.env[0].second += ":" + console_test::fs::path{driver}.parent_path().string();
    pty_process p({"console_relaunch_driver", "swxterm", "a"}, opts);
    const exit_info e = p.finish(5s);
    EXPECT_TRUE(e.ok()) << describe(e);
    EXPECT_EQ(p.output(), crlf(missing_message_utf8 + "go on:[a]\n"));
    const auto runs = read_records(record);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].argv, (strings{console_test::fs::canonical(driver).string(), "a"}));
}

TEST_F(console_without_xterm, arguments_past_their_capacity_are_refused_and_the_program_goes_on) {
    const std::string long_arg(2048, 'a');  // one byte past the 2047 of the pass-through text
    pty_process p({driver, "swxterm", long_arg}, options());
    const exit_info e = p.finish(5s);
    EXPECT_TRUE(e.ok()) << describe(e);
    EXPECT_TRUE(p.output().starts_with(crlf("\nTexte trop long pour relancer le programme dans xterm.\ngo on:")))
        << p.output();
    const auto runs = read_records(record);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].argv, (strings{driver, "swxterm", long_arg}));  // where it was, as it was
}

TEST_F(console_without_xterm, without_a_terminal_the_notice_is_opened_once_and_the_program_goes_on) {
    console_test::install_recording_opener(bin.path(), work.path());
    console_test::write_file(work / "temp.tmp", "a file of the user's\n");
    const strings args{"a", "b c", "$(touch INJ)", "", ";touch INJ2"};
    strings argv{driver};
    argv.insert(argv.end(), args.begin(), args.end());

    const auto res = run_piped(argv, "", options(), 10s);
    ASSERT_TRUE(res.status.ok()) << describe(res.status) << res.err;
    EXPECT_EQ(res.out, missing_message_utf8 + "go on:[a][b c][$(touch INJ)][][;touch INJ2]\n");

    // Started again once, directly, with each argument as it was.
    const auto runs = read_records(record);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_FALSE(runs[0].tty);
    EXPECT_EQ(runs[0].argv, argv);

    // The opener was given a private file of its own, once, with the two
    // Latin-1 lines, and that file is still there for a viewer that reads late.
    const std::string opened = read_file(work / "opened.log");
    ASSERT_EQ(std::count(opened.begin(), opened.end(), '\n'), 1) << opened;
    const std::string notice_path = opened.substr(0, opened.size() - 1);
    EXPECT_EQ(console_test::fs::path{notice_path}.parent_path(), tmp.path());
    EXPECT_EQ(read_file(work / "notice.0"), notice_latin1);
    EXPECT_TRUE(exists(notice_path));

    EXPECT_EQ(read_file(work / "temp.tmp"), "a file of the user's\n");
    EXPECT_FALSE(exists(work / "INJ"));
    EXPECT_FALSE(exists(work / "INJ2"));
}

TEST_F(console_without_xterm, a_later_call_after_the_direct_start_goes_on_too) {
    // A tool that calls startxterm and then Titre: the program started
    // directly must not start itself again at its second call.
    console_test::install_recording_opener(bin.path(), work.path());
    auto opts = options();
    opts.env.emplace_back("CONSOLE_DRIVER_TWICE", "1");
    const auto res = run_piped({driver, "a"}, "", opts, 10s);
    ASSERT_TRUE(res.status.ok()) << describe(res.status) << res.err;
    EXPECT_EQ(res.out, missing_message_utf8 + "go on:[a]\n");
    EXPECT_EQ(read_records(record).size(), 1u);
    const std::string opened = read_file(work / "opened.log");
    EXPECT_EQ(std::count(opened.begin(), opened.end(), '\n'), 1) << opened;
}

TEST_F(console_without_xterm, without_an_opener_the_notice_file_is_removed_at_once) {
    const auto res = run_piped({driver, "x"}, "", options(), 10s);
    ASSERT_TRUE(res.status.ok()) << describe(res.status) << res.err;
    EXPECT_EQ(res.out, missing_message_utf8 + "go on:[x]\n");
    EXPECT_EQ(read_records(record).size(), 1u);
    EXPECT_TRUE(console_test::fs::is_empty(tmp.path()));
}

TEST_F(console_without_xterm, dice_program_with_redirected_output_rolls_once_and_ends) {
    console_test::install_recording_opener(bin.path(), work.path());
    const auto res = run_piped({TIRANDELLE_PATH}, "", options(), 10s);
    ASSERT_TRUE(res.status.ok()) << describe(res.status) << res.err;
    const std::regex once{"\nxterm n'a pas \xc3\xa9t\xc3\xa9 trouv\xc3\xa9, il est conseill\xc3\xa9 d'installer "
                          "xterm\\.\n((?:[1-9]|1[0-9]|20)  ){10}\n\\.\\.\\."};
    EXPECT_TRUE(std::regex_match(res.out, once)) << res.out;
    EXPECT_EQ(read_file(work / "opened.log").size(), read_file(work / "opened.log").find('\n') + 1);
}

}  // namespace
