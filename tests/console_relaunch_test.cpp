// SPDX-License-Identifier: MIT
// The relaunch as a program meets it, without any X server: in a terminal,
// without a display, without xterm, with terminal programs that fail or
// that record what they are given, with and without a terminal.  The
// search path holds only a folder of the test's own, with a recording
// desktop opener and terminal programs where the test wants them.
#include "console_support.hpp"
#include "process.hpp"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace testsupport;
using console_test::read_file;
using console_test::read_records;
using console_test::temp_dir;
using console_test::fs::exists;
using strings = std::vector<std::string>;

const std::string driver = bin_path("console_relaunch_driver");
// The path a direct start uses: the executable's own, links resolved.
const std::string driver_real = console_test::fs::canonical(driver).string();

// What the terminal shows: converted to UTF-8.
const std::string missing_message_utf8 =
    "\nxterm n'a pas \xc3\xa9t\xc3\xa9 trouv\xc3\xa9, il est conseill\xc3\xa9 d'installer xterm.\n";
const std::string no_display_message_utf8 =
    "\nAucun affichage graphique n'a \xc3\xa9t\xc3\xa9 trouv\xc3\xa9, xterm ne peut pas ouvrir de "
    "fen\xc3\xaatre.\n";
const std::string no_window_message_utf8 =
    "\nLa fen\xc3\xaatre de xterm ne s'est pas ouverte, il est conseill\xc3\xa9 de v\xc3\xa9rifier "
    "l'affichage graphique.\n";
const std::string too_long_message = "\nTexte trop long pour relancer le programme dans xterm.\n";
// What the notices hold: UTF-8, for the desktop's viewer.
const std::string missing_notice_utf8 =
    "xterm n'a pas \xc3\xa9t\xc3\xa9 trouv\xc3\xa9, il est n\xc3\xa9"
    "cessaire pour une utilisation de "
    "Talvorne hors terminal.\n"
    "Sans xterm, Talvorne doit \xc3\xaatre ex\xc3\xa9"
    "cut\xc3\xa9 depuis le terminal.\n";
const std::string no_window_notice_utf8 =
    "La fen\xc3\xaatre de xterm ne s'est pas ouverte, elle est n\xc3\xa9"
    "cessaire pour une utilisation "
    "de Talvorne hors terminal.\n"
    "Sans fen\xc3\xaatre, Talvorne doit \xc3\xaatre ex\xc3\xa9"
    "cut\xc3\xa9 depuis le terminal.\n";

// A display name that nothing serves: no server reads this socket.
const std::string display_without_server = [] {
    for (int n = 990;; --n)
        if (!exists("/tmp/.X11-unix/X" + std::to_string(n))) return "unix:" + std::to_string(n);
}();

std::string crlf(std::string s) {
    for (std::size_t at = 0; (at = s.find('\n', at)) != std::string::npos; at += 2) s.replace(at, 1, "\r\n");
    return s;
}

std::size_t lines(const std::string &s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')); }

// Polls until ready() or the timeout; true when ready.
template <class F>
bool eventually(F ready, millis timeout = 15s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (ready()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
}

// A world without xterm and without a display: private bin, temporary and
// record folders.
struct console_without_xterm : ::testing::Test {
    temp_dir bin, tmp, work;
    std::string record = work / "record";

    spawn_options options() const {
        spawn_options o;
        o.env = {{"PATH", bin.path().string()}, {"TMPDIR", tmp.path().string()}, {"CONSOLE_DRIVER_RECORD", record}};
        o.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "TOOLKIT_RELANCE"};
        o.cwd = work.path().string();
        return o;
    }
    // The same with a display named, though no server is behind it: terminal
    // programs are looked for.
    spawn_options with_display() const {
        auto o = options();
        o.env.emplace_back("DISPLAY", display_without_server);
        return o;
    }

    // A terminal program that records its arguments (one "<length>:<text>"
    // line each) in <work>/<name>.args, then runs the window's command from
    // /bin/sh on, without any terminal, or fails with the given status.
    void install_terminal(const std::string &name, int fails_with = 0) const {
        std::string script = "#!/bin/sh\n: > '" + (work / name) +
                             ".args'\nfor a in \"$@\"; do printf '%s:%s\\n' "
                             "\"${#a}\" \"$a\" >> '" +
                             (work / name) + ".args'; done\n";
        if (fails_with != 0) {
            script += "exit " + std::to_string(fails_with) + "\n";
        } else {
            script += "while [ $# -gt 0 ] && [ \"$1\" != /bin/sh ]; do shift; done\nexec \"$@\"\n";
        }
        console_test::write_file(bin.path() / name, script, true);
    }
    strings terminal_args(const std::string &name) const {
        const std::string text = read_file(work / (name + ".args"));
        strings out;
        for (std::size_t at = 0; at < text.size();) {
            const auto colon = text.find(':', at);
            const std::size_t n = std::stoul(text.substr(at, colon - at));
            out.push_back(text.substr(colon + 1, n));
            at = colon + 1 + n + 1;
        }
        return out;
    }
};

TEST_F(console_without_xterm, in_a_terminal_without_the_keyword_returns_at_once) {
    const strings cases[] = {{}, {"x", "y z"}, {"swxterm2"}, {"SWXTERM"}, {"swxter"}, {"a", "swxterm"}};
    for (const auto &args : cases) {
        SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
        strings argv{driver};
        argv.insert(argv.end(), args.begin(), args.end());
        pty_process p(argv, with_display());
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

// Whatever went wrong, the keyword in a terminal ends with the program
// started again in the same terminal, once, after a message that says what
// happened.
TEST_F(console_without_xterm, keyword_in_a_terminal_says_what_went_wrong_and_starts_again_in_the_same_terminal) {
    struct failure_case {
        const char *label;
        bool display;
        const char *xterm;  // script of an xterm on the search path, or none
        const std::string &message;
    };
    const failure_case cases[] = {
        {"no display, xterm installed", false, "/usr/bin/touch xterm-ran", no_display_message_utf8},
        {"display, no terminal program", true, nullptr, missing_message_utf8},
        {"display, xterm fails at once", true, "/usr/bin/touch xterm-ran; exit 1", no_window_message_utf8},
        {"display, xterm ends without running the program", true, "/usr/bin/touch xterm-ran; exit 0",
         no_window_message_utf8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        console_test::install_recording_opener(bin.path(), work.path());
        if (c.xterm != nullptr)
            console_test::write_file(bin.path() / "xterm",
                                     "#!/bin/sh\ncd '" + work.path().string() + "'\n" + c.xterm + "\n", true);
        pty_process p({driver, "swxterm", "a", "b"}, c.display ? with_display() : options());
        ASSERT_TRUE(p.wait_for("go on:", 10s)) << p.output();
        const exit_info e = p.finish(5s);
        EXPECT_TRUE(e.ok()) << describe(e);
        EXPECT_EQ(p.output(), crlf(c.message + "go on:[a][b]\n"));

        const auto runs = read_records(record);
        ASSERT_EQ(runs.size(), 1u);  // the first process was replaced before its record
        EXPECT_TRUE(runs[0].tty);
        EXPECT_EQ(runs[0].argv, (strings{driver_real, "a", "b"}));  // two arguments, keyword dropped
        // Without a display xterm is not even tried.
        EXPECT_EQ(exists(work / "xterm-ran"), c.xterm != nullptr && c.display);
        EXPECT_FALSE(exists(work / "opened.log")) << "no notice in a terminal";
        EXPECT_FALSE(exists(work / "temp.tmp"));
        for (const auto &f : {record, work / "xterm-ran", bin / "xterm"}) console_test::fs::remove(f);
    }
}

TEST_F(console_without_xterm, program_found_through_the_search_path_starts_again_from_where_it_lies) {
    auto opts = options();
    opts.env[0].second += ":" + console_test::fs::path{driver}.parent_path().string();
    pty_process p({"console_relaunch_driver", "swxterm", "a"}, opts);
    const exit_info e = p.finish(5s);
    EXPECT_TRUE(e.ok()) << describe(e);
    EXPECT_EQ(p.output(), crlf(no_display_message_utf8 + "go on:[a]\n"));
    const auto runs = read_records(record);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].argv, (strings{driver_real, "a"}));
}

TEST_F(console_without_xterm, arguments_past_their_capacity_are_refused_and_the_program_goes_on) {
    const std::string long_arg(2048, 'a');  // one byte past the 2047 of the pass-through text
    console_test::install_recording_opener(bin.path(), work.path());
    {
        SCOPED_TRACE("in a terminal: said there");
        pty_process p({driver, "swxterm", long_arg}, with_display());
        const exit_info e = p.finish(5s);
        EXPECT_TRUE(e.ok()) << describe(e);
        EXPECT_TRUE(p.output().starts_with(crlf(too_long_message + "go on:"))) << p.output();
        const auto runs = read_records(record);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].argv, (strings{driver, "swxterm", long_arg}));  // where it was, as it was
        EXPECT_FALSE(exists(work / "opened.log"));
        console_test::fs::remove(record);
    }
    {
        SCOPED_TRACE("without a terminal: a notice too");
        const auto res = run_piped({driver, long_arg}, "", with_display(), 10s);
        ASSERT_TRUE(res.status.ok()) << describe(res.status) << res.err;
        EXPECT_TRUE(res.out.starts_with(too_long_message + "go on:")) << res.out;
        EXPECT_EQ(read_records(record).size(), 1u);
        EXPECT_EQ(lines(read_file(work / "opened.log")), 1u);
        EXPECT_EQ(read_file(work / "notice.0"), "Texte trop long pour relancer le programme dans xterm.\n");
    }
}

TEST_F(console_without_xterm, without_a_terminal_the_notice_is_opened_once_and_the_program_goes_on) {
    console_test::install_recording_opener(bin.path(), work.path());
    console_test::write_file(work / "temp.tmp", "a file of the user's\n");
    const strings args{"a", "b c", "$(touch INJ)", "", ";touch INJ2"};
    strings argv{driver};
    argv.insert(argv.end(), args.begin(), args.end());

    const auto res = run_piped(argv, "", with_display(), 10s);
    ASSERT_TRUE(res.status.ok()) << describe(res.status) << res.err;
    EXPECT_EQ(res.out, missing_message_utf8 + "go on:[a][b c][$(touch INJ)][][;touch INJ2]\n");

    // Started again once, directly, with each argument as it was.
    const auto runs = read_records(record);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_FALSE(runs[0].tty);
    argv[0] = driver_real;
    EXPECT_EQ(runs[0].argv, argv);

    // The opener was given a private file of its own, once, with the two
    // lines in UTF-8, and that file is still there for a viewer that reads late.
    const std::string opened = read_file(work / "opened.log");
    ASSERT_EQ(lines(opened), 1u) << opened;
    const std::string notice_path = opened.substr(0, opened.size() - 1);
    EXPECT_EQ(console_test::fs::path{notice_path}.parent_path(), tmp.path());
    EXPECT_EQ(read_file(work / "notice.0"), missing_notice_utf8);
    EXPECT_TRUE(exists(notice_path));

    EXPECT_EQ(read_file(work / "temp.tmp"), "a file of the user's\n");
    EXPECT_FALSE(exists(work / "INJ"));
    EXPECT_FALSE(exists(work / "INJ2"));
}

TEST_F(console_without_xterm, a_window_that_does_not_come_up_gets_its_own_notice) {
    console_test::install_recording_opener(bin.path(), work.path());
    console_test::write_file(bin.path() / "xterm", "#!/bin/sh\nexit 1\n", true);
    const auto res = run_piped({driver, "a"}, "", with_display(), 10s);
    ASSERT_TRUE(res.status.ok()) << describe(res.status) << res.err;
    EXPECT_EQ(res.out, no_window_message_utf8 + "go on:[a]\n");
    EXPECT_EQ(read_records(record).size(), 1u);
    EXPECT_EQ(read_file(work / "notice.0"), no_window_notice_utf8);
}

TEST_F(console_without_xterm, without_a_display_no_notice_is_opened) {
    // Nothing could show it.
    console_test::install_recording_opener(bin.path(), work.path());
    const auto res = run_piped({driver, "a"}, "", options(), 10s);
    ASSERT_TRUE(res.status.ok()) << describe(res.status) << res.err;
    EXPECT_EQ(res.out, no_display_message_utf8 + "go on:[a]\n");
    EXPECT_EQ(read_records(record).size(), 1u);
    EXPECT_FALSE(exists(work / "opened.log"));
}

TEST_F(console_without_xterm, a_later_call_after_the_direct_start_goes_on_too) {
    // A tool that calls startxterm and then Titre: the program started
    // directly must not start itself again at its second call.
    console_test::install_recording_opener(bin.path(), work.path());
    auto opts = with_display();
    opts.env.emplace_back("CONSOLE_DRIVER_TWICE", "1");
    const auto res = run_piped({driver, "a"}, "", opts, 10s);
    ASSERT_TRUE(res.status.ok()) << describe(res.status) << res.err;
    EXPECT_EQ(res.out, missing_message_utf8 + "go on:[a]\n");
    EXPECT_EQ(read_records(record).size(), 1u);
    EXPECT_EQ(lines(read_file(work / "opened.log")), 1u);
}

TEST_F(console_without_xterm, without_an_opener_the_notice_file_is_removed_at_once) {
    const auto res = run_piped({driver, "x"}, "", with_display(), 10s);
    ASSERT_TRUE(res.status.ok()) << describe(res.status) << res.err;
    EXPECT_EQ(res.out, missing_message_utf8 + "go on:[x]\n");
    EXPECT_EQ(read_records(record).size(), 1u);
    EXPECT_TRUE(console_test::fs::is_empty(tmp.path()));
}

// The notice stays for the viewer a while after the opener, then goes:
// also when the program is killed while the opener runs.
TEST_F(console_without_xterm, the_notice_file_is_removed_after_its_time_on_every_path) {
    // An opener that says where the notice is, then stays until the test
    // lets it go.
    const std::string release = work / "release";
    console_test::write_file(bin.path() / "xdg-open",
                             "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + (work / "opened.log") + "'\nwhile [ ! -e '" +
                                 release + "' ]; do /bin/sleep 0.05; done\n",
                             true);
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "program killed while the opener runs" : "opener ends");
        console_test::write_file(release, "");
        if (killed) console_test::fs::remove(release);
        auto opts = with_display();
        opts.env.emplace_back("CONSOLE_DRIVER_NOTICE_SECONDS", "1");
        // Output to a file: no terminal, so the notice is shown.
        pty_process p({"/bin/sh", "-c", "exec \"$0\" x > '" + (work / "out") + "'", driver}, opts);
        ASSERT_TRUE(eventually([&] { return lines(read_file(work / "opened.log")) == 1; }));
        const std::string opened = read_file(work / "opened.log");
        const std::string notice = opened.substr(0, opened.size() - 1);
        EXPECT_TRUE(exists(notice));
        if (killed) {
            p.kill(SIGKILL);
            EXPECT_FALSE(p.finish(10s).ok());
            console_test::write_file(release, "");  // the opener may go now
        } else {
            EXPECT_TRUE(p.finish(10s).ok());
        }
        EXPECT_TRUE(eventually([&] { return !exists(notice); })) << notice << " left behind";
        console_test::fs::remove(work / "opened.log");
    }
}

// Killed outright while it waits for the window to come up, the process
// leaves nothing behind: no socket, no folder of its own.
TEST_F(console_without_xterm, killed_while_the_window_is_awaited_it_leaves_nothing_behind) {
    const std::string pid_file = work / "terminal.pid";
    // A terminal program that never runs the command: the wait goes on.
    console_test::write_file(bin.path() / "xterm",
                             "#!/bin/sh\necho $$ > '" + pid_file + ".new'\n/bin/mv '" + pid_file + ".new' '" +
                                 pid_file + "'\nexec /bin/sleep 60\n",
                             true);
    pty_process p({"/bin/sh", "-c", "exec \"$0\" x > '" + (work / "out") + "'", driver}, with_display());
    ASSERT_TRUE(eventually([&] { return exists(pid_file); })) << p.output();
    const pid_t terminal = std::stoi(read_file(pid_file));
    p.kill(SIGKILL);
    EXPECT_FALSE(p.finish(10s).ok());
    ::kill(terminal, SIGKILL);
    EXPECT_TRUE(console_test::fs::is_empty(tmp.path()));
    EXPECT_TRUE(read_records(record).empty()) << "the program ran";
}

TEST_F(console_without_xterm, dice_program_with_redirected_output_rolls_once_and_ends) {
    console_test::install_recording_opener(bin.path(), work.path());
    const auto res = run_piped({TIRANDELLE_PATH}, "", with_display(), 10s);
    ASSERT_TRUE(res.status.ok()) << describe(res.status) << res.err;
    const std::regex once{
        "\nxterm n'a pas \xc3\xa9t\xc3\xa9 trouv\xc3\xa9, il est conseill\xc3\xa9 d'installer "
        "xterm\\.\n((?:[1-9]|1[0-9]|20)  ){10}\n\\.\\.\\."};
    EXPECT_TRUE(std::regex_match(res.out, once)) << res.out;
    EXPECT_EQ(lines(read_file(work / "opened.log")), 1u);
}

// A real xterm and a display name that no server answers: xterm starts
// and fails; the dice are rolled once, directly.
TEST_F(console_without_xterm, dice_program_with_a_display_but_no_server_rolls_once_directly) {
    const auto xterm = console_test::find_on_path("xterm");
    if (!xterm) GTEST_SKIP() << "xterm is not installed (tools/install-test-deps installs it)";
    console_test::fs::create_symlink(*xterm, bin.path() / "xterm");
    console_test::install_recording_opener(bin.path(), work.path());
    const auto res = run_piped({TIRANDELLE_PATH}, "", with_display(), 20s);
    ASSERT_TRUE(res.status.ok()) << describe(res.status) << res.err;
    const std::regex once{
        "\nLa fen\xc3\xaatre de xterm ne s'est pas ouverte, il est conseill\xc3\xa9 de "
        "v\xc3\xa9rifier l'affichage graphique\\.\n((?:[1-9]|1[0-9]|20)  ){10}\n\\.\\.\\."};
    EXPECT_TRUE(std::regex_match(res.out, once)) << res.out;
    EXPECT_EQ(read_file(work / "notice.0"), no_window_notice_utf8);
}

// A tool that forks before it calls startxterm, without a terminal or a
// display: its child starts itself again directly, once; the program
// started again forks in turn, and that child knows it is part of a
// program already started again.  A marker that named only the process it
// was given to would let every generation start itself again.
TEST_F(console_without_xterm, a_tool_that_forks_before_its_window_starts_again_once) {
    for (const bool display : {false, true}) {
        SCOPED_TRACE(display ? "a display but no terminal program" : "no display");
        auto opts = display ? with_display() : options();
        opts.env.emplace_back("CONSOLE_DRIVER_FORK", "1");
        opts.env.emplace_back("CONSOLE_DRIVER_GENERATIONS", "0");
        const auto res = run_piped({driver, "a"}, "", opts, 20s);
        EXPECT_TRUE(res.status.ok()) << describe(res.status) << res.out << res.err;
        EXPECT_EQ(res.out, (display ? missing_message_utf8 : no_display_message_utf8) + "go on:[a]\n");
        const auto runs = read_records(record);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].argv, (strings{driver_real, "a"}));
        console_test::fs::remove(record);
    }
}

// The process that removes the notice later keeps no folder of the
// caller's busy while it waits (a disk that could then not be unmounted).
TEST_F(console_without_xterm, the_notice_remover_waits_in_the_root_folder) {
    console_test::install_recording_opener(bin.path(), work.path());
    auto opts = with_display();
    opts.env.emplace_back("CONSOLE_DRIVER_NOTICE_SECONDS", "30");
    const auto res = run_piped({driver, "a"}, "", opts, 10s);
    ASSERT_TRUE(res.status.ok()) << describe(res.status) << res.err;
    // The remover is the program's image, forked, with this test's
    // environment: the one such process left once the program has ended.
    std::vector<std::string> folders;
    for (const auto &entry : console_test::fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code ec;
        const auto exe = console_test::fs::read_symlink(entry.path() / "exe", ec);
        if (ec || exe.string() != driver_real) continue;
        const std::string environment = read_file(entry.path() / "environ");
        if (environment.find("CONSOLE_DRIVER_RECORD=" + record + '\0') == std::string::npos) continue;
        const auto cwd = console_test::fs::read_symlink(entry.path() / "cwd", ec);
        if (!ec) folders.push_back(cwd.string());
    }
    EXPECT_EQ(folders, strings{"/"});
    // The notice gone, the remover ends within a second.
    const std::string opened = read_file(work / "opened.log");
    console_test::fs::remove(opened.substr(0, opened.size() - 1));
}

// A terminal program that ends with success at once but opens no window
// (one that would hand it to a server of its own): the wait for a late
// window is said, with its bound, and then the program goes on without one.
TEST_F(console_without_xterm, the_wait_for_a_late_window_is_said) {
    console_test::write_file(bin.path() / "x-terminal-emulator", "#!/bin/sh\nexit 0\n", true);
    auto opts = with_display();
    opts.env.emplace_back("CONSOLE_DRIVER_LATE_SECONDS", "3");
    const auto res = run_piped({driver, "a"}, "", opts, 20s);
    ASSERT_TRUE(res.status.ok()) << describe(res.status) << res.err;
    const std::regex said{
        "\nEn attente de la fen\xc3\xaatre de x-terminal-emulator, qui peut s'ouvrir avec "
        "retard \\([1-3] secondes au plus\\)\\.\n"};
    EXPECT_TRUE(std::regex_search(res.out, said)) << res.out;
    EXPECT_TRUE(res.out.ends_with(missing_message_utf8 + "go on:[a]\n")) << res.out;
    EXPECT_EQ(read_records(record).size(), 1u);
}

// The marker that tells a process it was started by the relaunch is no
// switch: a value from outside changes nothing, and a program started
// directly does not pass it on.
TEST_F(console_without_xterm, relaunch_marker_from_outside_or_inherited_counts_for_nothing) {
    const std::string forged[] = {
        "1",
        "",
        "d:1",
        "d:" + std::to_string(getpid()),
        "d:abc",
        "w:",
        "w:0123456789abcdef0123456789abcdef:" + (work / "no-socket"),
        "w:short:" + (work / "no-socket"),
    };
    for (const auto &value : forged) {
        SCOPED_TRACE(value);
        auto opts = options();
        opts.env.emplace_back("TOOLKIT_RELANCE", value);
        pty_process p({driver, "swxterm", "a"}, opts);
        const exit_info e = p.finish(10s);
        EXPECT_TRUE(e.ok()) << describe(e);
        EXPECT_EQ(p.output(), crlf(no_display_message_utf8 + "go on:[a]\n"));
        const auto runs = read_records(record);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].argv, (strings{driver_real, "a"}));
        console_test::fs::remove(record);
    }
    {
        SCOPED_TRACE("a tool started by one that was started directly");
        auto opts = options();
        opts.env.emplace_back("CONSOLE_DRIVER_NESTED", "keyword");
        pty_process p({driver, "swxterm", "a"}, opts);
        const exit_info e = p.finish(10s);
        EXPECT_TRUE(e.ok()) << describe(e);
        EXPECT_EQ(p.output(),
                  crlf(no_display_message_utf8 + "go on:[a]\n" + no_display_message_utf8 + "go on:[nested]\n"));
        const auto runs = read_records(record);
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[1].argv, (strings{driver_real, "nested"}));
    }
}

// Without xterm, the desktop's terminal program: each is handed the title
// and the window's command in its own spelling.  These ones run the command
// without giving it a terminal: the program, started by the relaunch, goes
// on there instead of starting itself again.
TEST_F(console_without_xterm, terminal_programs_after_xterm_get_the_title_and_the_command) {
    const std::string folder = console_test::fs::path{driver_real}.parent_path().string();
    const std::string command = "cd \"" + folder + "\"; \"./console_relaunch_driver\" a 'b c'";
    const strings window_command{"/bin/sh", "-ec", command};
    const auto with_command = [&](strings args) {
        args.insert(args.end(), window_command.begin(), window_command.end());
        return args;
    };
    struct terminal_case {
        const char *label;
        strings installed;    // recording terminal programs on the search path
        strings failing;      // ones that fail at once
        const char *desktop;  // XDG_CURRENT_DESKTOP
        std::string used;     // the one whose window the program runs in
        strings args;         // what it was given
    };
    const terminal_case cases[] = {
        // clang-format off
        {"Debian's alternative", {"x-terminal-emulator", "kitty"}, {}, "", "x-terminal-emulator",
         with_command({"-T", "Essai", "-e"})},
        {"alternative fails, kitty", {"kitty"}, {"x-terminal-emulator"}, "", "kitty",
         with_command({"--title=Essai", "-o", "background=white", "-o", "foreground=black"})},
        {"GNOME's own", {"gnome-terminal", "konsole"}, {}, "ubuntu:GNOME", "gnome-terminal",
         with_command({"--wait", "--title=Essai", "--"})},
        {"KDE's own before GNOME's", {"gnome-terminal", "konsole"}, {}, "KDE", "konsole",
         with_command({"--separate", "-p", "tabtitle=Essai", "-e"})},
        {"Xfce's", {"xfce4-terminal"}, {}, "XFCE", "xfce4-terminal",
         with_command({"--disable-server", "--title=Essai", "--color-bg=white", "--color-text=black", "-x"})},
        {"LXQt's", {"qterminal"}, {}, "LXQt", "qterminal", with_command({"-e"})},
        {"alacritty", {"alacritty"}, {}, "", "alacritty",
         with_command({"--title=Essai", "-o", "colors.primary.background=\"#ffffff\"", "-o",
                       "colors.primary.foreground=\"#000000\"", "-e"})},
        {"foot", {"foot"}, {}, "", "foot",
         with_command({"--title=Essai", "-o", "colors.background=ffffff", "-o", "colors.foreground=000000"})},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto &name : c.installed) install_terminal(name);
        for (const auto &name : c.failing) install_terminal(name, 1);
        auto opts = with_display();
        if (*c.desktop != '\0') opts.env.emplace_back("XDG_CURRENT_DESKTOP", c.desktop);
        const auto res = run_piped({driver, "a", "b c"}, "", opts, 15s);
        ASSERT_TRUE(res.status.ok()) << describe(res.status) << res.err;
        EXPECT_EQ(res.out, "go on:[a][b c]\n") << "no message: a window came up";

        EXPECT_EQ(terminal_args(c.used), c.args);
        for (const auto &name : c.installed) {
            if (name != c.used) {
                EXPECT_FALSE(exists(work / (name + ".args"))) << name << " tried too";
            }
        }
        const auto runs = read_records(record);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].argv, (strings{"./console_relaunch_driver", "a", "b c"}));
        EXPECT_EQ(runs[0].cwd, folder);

        console_test::fs::remove_all(bin.path());
        console_test::fs::create_directory(bin.path());
        for (const auto &entry : console_test::fs::directory_iterator(work.path()))
            console_test::fs::remove_all(entry.path());
    }
}

// Debian's alternative names a terminal program of the table through a
// script of Debian's that would drop that program's own options: the
// program itself is started with them, in the alternative's place.
TEST_F(console_without_xterm, debian_alternative_of_a_known_terminal_gets_its_own_options) {
    temp_dir real;
    const std::string wrapper = real / "xfce4-terminal.wrapper";
    console_test::write_file(wrapper, "#!/bin/sh\n/usr/bin/touch '" + (work / "wrapper-ran") + "'\nexit 1\n", true);
    console_test::fs::create_symlink(wrapper, bin.path() / "x-terminal-emulator");
    install_terminal("xfce4-terminal");
    install_terminal("gnome-terminal");  // before Xfce's in the order of the others
    const auto res = run_piped({driver, "a"}, "", with_display(), 15s);
    ASSERT_TRUE(res.status.ok()) << describe(res.status) << res.err;
    EXPECT_EQ(res.out, "go on:[a]\n");
    const strings args = terminal_args("xfce4-terminal");
    ASSERT_GE(args.size(), 2u);
    EXPECT_EQ(args[0], "--disable-server");
    EXPECT_EQ(args[1], "--title=Essai");
    EXPECT_FALSE(exists(work / "wrapper-ran"));
    EXPECT_FALSE(exists(work / "gnome-terminal.args"));
    EXPECT_EQ(read_records(record).size(), 1u);
}

// A Debian alternative of unknown kind that hands the window to a server
// of its own and returns at once: the program still reports from the
// window, and the process waits for the program's end instead of starting
// it a second time.
TEST_F(console_without_xterm, a_terminal_program_that_returns_at_once_still_gets_its_window) {
    console_test::write_file(bin.path() / "x-terminal-emulator",
                             "#!/bin/sh\nwhile [ $# -gt 0 ] && [ \"$1\" != /bin/sh ]; do shift; done\n"
                             "\"$@\" &\nexit 0\n",
                             true);
    const auto res = run_piped({driver, "a"}, "", with_display(), 30s);
    ASSERT_TRUE(res.status.ok()) << describe(res.status) << res.err;
    // On a loaded machine the window may be a second late: the wait is
    // then said first.
    EXPECT_TRUE(res.out == "go on:[a]\n" ||
                (res.out.starts_with("\nEn attente de la fen\xc3\xaatre de ") && res.out.ends_with("go on:[a]\n")))
        << res.out;
    const auto runs = read_records(record);
    ASSERT_EQ(runs.size(), 1u) << "started a second time";
    EXPECT_EQ(runs[0].argv, (strings{"./console_relaunch_driver", "a"}));
}

// While the window is open the process stands for the terminal program: a
// signal that ends it ends the terminal program too, and then the process
// the same way.
TEST_F(console_without_xterm, a_signal_while_the_window_is_open_goes_to_the_terminal_program) {
    console_test::write_file(bin.path() / "x-terminal-emulator",
                             "#!/bin/sh\necho $$ > '" + (work / "terminal.pid") +
                                 "'\nwhile [ $# -gt 0 ] && [ \"$1\" != /bin/sh ]; do shift; done\n"
                                 "\"$@\"\nexec /bin/sleep 60\n",
                             true);
    pty_process p({"/bin/sh", "-c", "exec \"$0\" x > '" + (work / "out") + "'", driver}, with_display());
    ASSERT_TRUE(eventually([&] { return read_records(record).size() == 1; })) << p.output();
    const pid_t terminal = std::stoi(read_file(work / "terminal.pid"));
    p.kill(SIGTERM);
    const exit_info e = p.finish(10s);
    EXPECT_FALSE(e.exited) << describe(e);
    EXPECT_EQ(e.signal, SIGTERM);
    EXPECT_TRUE(eventually([&] { return ::kill(terminal, 0) != 0; })) << "the terminal program still runs";
    if (::kill(terminal, 0) == 0) ::kill(terminal, SIGKILL);
    EXPECT_EQ(read_records(record).size(), 1u);
    EXPECT_EQ(read_file(work / "out"), "go on:[x]\n");
}

}  // namespace
