// SPDX-License-Identifier: MIT
// The relaunch end to end in a real xterm, on a virtual X display of the
// test's own (Xvfb), looked at the way a user would: the window's title,
// its colours on a screenshot, what the program wrote in it (xterm's own log
// of the window), and Enter typed into it.
#include "console_support.hpp"
#include "process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <future>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace testsupport;
using console_test::read_file;
using console_test::temp_dir;
using console_test::fs::exists;
using strings = std::vector<std::string>;
using steady = std::chrono::steady_clock;

bool on_path(const std::string &name) { return console_test::find_on_path(name).has_value(); }

// Polls until ready() or the timeout; true when ready.
template <class F>
bool eventually(F ready, millis timeout = 15s) {
    const auto deadline = steady::now() + timeout;
    for (;;) {
        if (ready()) return true;
        if (steady::now() >= deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
}

// A screenshot as 8-bit RGB triples.
struct image {
    int width = 0, height = 0;
    std::string rgb;
    std::size_t count(unsigned char r, unsigned char g, unsigned char b) const {
        std::size_t n = 0;
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
            n += rgb[i] == static_cast<char>(r) && rgb[i + 1] == static_cast<char>(g) &&
                 rgb[i + 2] == static_cast<char>(b);
        return n;
    }
};

std::optional<image> parse_ppm(const std::string &data) {
    // "P6" width height maxval, separated by whitespace, then one byte of
    // whitespace and the samples.
    std::size_t at = 0;
    const auto token = [&]() {
        while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at]))) ++at;
        const auto start = at;
        while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at]))) ++at;
        return data.substr(start, at - start);
    };
    if (token() != "P6") return std::nullopt;
    image img;
    img.width = std::stoi(token());
    img.height = std::stoi(token());
    if (token() != "255") return std::nullopt;
    ++at;
    img.rgb = data.substr(at);
    if (img.rgb.size() != static_cast<std::size_t>(img.width) * img.height * 3) return std::nullopt;
    return img;
}

class console_xterm : public ::testing::Test {
protected:
    static inline pid_t xvfb_pid = -1;
    static inline std::string display;
    // Xvfb's own messages, shown when it did not start.
    static inline std::optional<temp_dir> xvfb_log_dir;

    static void SetUpTestSuite() {
        for (const char *tool : {"Xvfb", "xterm", "xdotool", "import"})
            if (!on_path(tool)) return;  // each test skips, naming the tool
        int fds[2];
        if (pipe(fds) != 0) return;
        xvfb_log_dir.emplace();
        const std::string log = *xvfb_log_dir / "xvfb.log";
        xvfb_pid = fork();
        if (xvfb_pid == 0) {
            // Ends with the test process, even one killed at its timeout.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // The display number chosen by Xvfb itself arrives on descriptor 3.
            dup2(fds[1], 3);
            const int null_fd = open("/dev/null", O_RDWR);
            const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(null_fd, 0);
            dup2(null_fd, 1);
            dup2(log_fd >= 0 ? log_fd : null_fd, 2);
            // -noreset: by default the server resets once its last client
            // has left, and drops a client that connects during the reset
            // ("Can't open display").  These tests start one client right
            // after another has ended (the window's xterm after an xdotool
            // call, the next case's xterm after the last one's window
            // closed), which a loaded machine turns into that race.
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset",
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        const auto deadline = steady::now() + 15s;
        while (steady::now() < deadline && number.find('\n') == std::string::npos) {
            struct pollfd p {
                fds[0], POLLIN, 0
            };
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[32];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, static_cast<std::size_t>(n));
        }
        close(fds[0]);
        if (number.find('\n') != std::string::npos) display = ":" + number.substr(0, number.find('\n'));
    }

    static void TearDownTestSuite() {
        if (xvfb_pid > 0) {
            kill(xvfb_pid, SIGTERM);
            int status = 0;
            waitpid(xvfb_pid, &status, 0);
            xvfb_pid = -1;
        }
        xvfb_log_dir.reset();
    }

    void SetUp() override {
        for (const char *tool : {"Xvfb", "xterm", "xdotool", "import"})
            if (!on_path(tool)) GTEST_SKIP() << tool << " is not installed (tools/install-test-deps installs it)";
        ASSERT_FALSE(display.empty()) << "Xvfb did not start: "
                                      << (xvfb_log_dir ? read_file(*xvfb_log_dir / "xvfb.log") : "");
    }

    // Everything these tests start sees the virtual display.
    spawn_options options() const {
        spawn_options o;
        o.env = {{"DISPLAY", display}};
        o.unset_env = {"TOOLKIT_RELANCE", "XENVIRONMENT", "XAPPLRESDIR", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP"};
        return o;
    }

    std::string x_tool(const strings &argv) const { return run_piped(argv, "", options(), 10s).out; }

    // Waits as long as the relaunch itself may take to bring the window up
    // on a loaded machine (the program's own run is given more).
    std::string find_window(const std::string &title) const {
        std::string id;
        eventually(
            [&] {
                const std::string out = x_tool({"xdotool", "search", "--name", "^" + title + "$"});
                id = out.substr(0, out.find('\n'));
                return !id.empty();
            },
            30s);
        return id;
    }

    std::optional<image> screenshot(const std::string &window) const {
        return parse_ppm(x_tool({"import", "-window", window, "-depth", "8", "ppm:-"}));
    }
};

TEST_F(console_xterm, dice_program_with_redirected_output_opens_its_white_window) {
    temp_dir dir;
    // xterm logs what the program writes in the window.
    const std::string log = dir / "window.log";
    console_test::write_file(dir / "resources", "XTerm*logging: true\nXTerm*logFile: " + log + "\n");
    auto opts = options();
    opts.env.emplace_back("XENVIRONMENT", dir / "resources");

    auto run = std::async(std::launch::async, [&] { return run_piped({TIRANDELLE_PATH}, "", opts, 40s); });

    const std::string window = find_window("Tirandelle");
    ASSERT_FALSE(window.empty()) << "no window titled Tirandelle";
    EXPECT_EQ(x_tool({"xdotool", "getwindowname", window}), "Tirandelle\n");

    ASSERT_TRUE(eventually([&] { return read_file(log).find("...") != std::string::npos; }))
        << "window shows: " << read_file(log);
    const std::regex shown{"((?:[1-9]|1[0-9]|20)  ){10}\r\n\\.\\.\\."};
    EXPECT_TRUE(std::regex_match(read_file(log), shown)) << read_file(log);

    // White background, black text once the results are drawn.
    std::optional<image> shot;
    ASSERT_TRUE(eventually([&] {
        shot = screenshot(window);
        return shot && shot->count(0, 0, 0) > 100;
    })) << "no black text on the window";
    const std::size_t pixels = static_cast<std::size_t>(shot->width) * shot->height;
    EXPECT_GT(shot->count(255, 255, 255), pixels * 8 / 10) << "background not white";

    // Enter, typed into the window, ends the program, the window closes, and
    // the process started from the launcher ends with it.
    x_tool({"xdotool", "windowfocus", "--sync", window, "key", "Return"});
    ASSERT_EQ(run.wait_for(30s), std::future_status::ready) << "the program did not end";
    const piped_result res = run.get();
    EXPECT_TRUE(res.status.ok()) << describe(res.status) << res.err;
    EXPECT_EQ(res.out, "") << "output went to the redirected file, not to the window";
}

// Bytes that some shell reads, in arguments and in the program's folder.
// csh and tcsh read '!' as history even inside single quotes, and refuse a
// line feed there; a name that is not UTF-8 must not be mended.
const strings hostile_args{"!",
                           "!#",
                           "!!",
                           "^x^y",
                           "line\nfeed",
                           "$()",
                           "$(touch INJ1)",
                           "`touch INJ2`",
                           "'",
                           "\"",
                           ";",
                           ";touch INJ3",
                           "-e",
                           "--help",
                           "",
                           "\xff\xfe\x80",
                           "a';touch INJ4;'b",
                           "!#:4",
                           "a!#b",
                           "say \"hi\" it's",
                           "*",
                           "~",
                           "\\"};
const std::string hostile_folder_name = "mes \"jeux\" l'\xe9t\xe9 $HOME `touch INJ0`; (x) !#:0 !! ^a^b \n\xff";

struct hostile_setup {
    temp_dir dir;
    std::string folder = dir / hostile_folder_name;
    std::string program = folder + "/mon prog";
    std::string record = dir / "record";
    hostile_setup() {
        console_test::fs::create_directories(folder);
        console_test::fs::copy_file(bin_path("console_relaunch_driver"), program);
    }
    // The program ran once, in a window, in its folder, with every argument.
    void check(const strings &args) const {
        const auto runs = console_test::read_records(record);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_TRUE(runs[0].tty) << "runs in the window's terminal";
        EXPECT_NE(runs[0].window, "-");
        EXPECT_EQ(runs[0].cwd, folder);
        ASSERT_EQ(runs[0].argv.size(), args.size() + 1);
        EXPECT_EQ(runs[0].argv[0], "./mon prog");
        for (std::size_t i = 0; i < args.size(); ++i) EXPECT_EQ(runs[0].argv[i + 1], args[i]) << "argument " << i;
        for (const char *injected : {"INJ0", "INJ1", "INJ2", "INJ3", "INJ4", "P"}) {
            EXPECT_FALSE(exists(dir / injected)) << injected;
            EXPECT_FALSE(exists(folder + "/" + injected)) << injected;
        }
    }
};

// Whatever the user's login shell, or a $SHELL that is no shell at all,
// arguments and a folder full of shell syntax reach the program in the
// window unchanged, and nothing in them runs.
TEST_F(console_xterm, arguments_and_folder_reach_the_program_unchanged_whatever_the_login_shell) {
    temp_dir notes;
    console_test::write_file(notes / "notes.txt", "not a program\n");
    struct shell_case {
        std::string shell;
        bool keyword_in_terminal;  // else output redirected
    };
    std::vector<shell_case> cases;
    for (const char *name : {"sh", "dash", "bash", "zsh", "ksh", "fish", "csh", "tcsh"}) {
        const auto path = console_test::find_on_path(name);
        if (!path) {
            ADD_FAILURE() << name << " is not installed (tools/install-test-deps installs it)";
            continue;
        }
        cases.push_back({path->string(), false});
    }
    cases.push_back({"/bin/false", false});
    cases.push_back({notes / "notes.txt", false});
    cases.push_back({"/bin/tcsh", true});
    cases.push_back({"/usr/bin/fish", true});

    for (const auto &c : cases) {
        SCOPED_TRACE(c.shell + (c.keyword_in_terminal ? ", swxterm in a terminal" : ", output redirected"));
        hostile_setup h;
        auto opts = options();
        opts.env.emplace_back("SHELL", c.shell);
        opts.env.emplace_back("CONSOLE_DRIVER_RECORD", h.record);
        opts.cwd = h.dir.path().string();
        strings argv{h.program};
        if (c.keyword_in_terminal) argv.emplace_back("swxterm");
        argv.insert(argv.end(), hostile_args.begin(), hostile_args.end());
        if (c.keyword_in_terminal) {
            pty_process p(argv, opts);
            const exit_info e = p.finish(30s);
            EXPECT_TRUE(e.ok()) << describe(e);
            // xterm's own warnings may show there, the program's output not.
            EXPECT_EQ(p.output().find("go on"), std::string::npos) << p.output();
        } else {
            const piped_result res = run_piped(argv, "", opts, 30s);
            EXPECT_TRUE(res.status.ok()) << describe(res.status) << res.err;
            EXPECT_EQ(res.out, "");
        }
        h.check(hostile_args);
    }
}

// Nothing of the current folder or of the caller's argv[0] decides what
// runs: the real program runs in the window, and nothing else.
TEST_F(console_xterm, files_planted_in_the_current_folder_never_run) {
    struct planted_case {
        const char *label;
        std::optional<std::string> path_variable;
        bool lying_argv0;
    };
    const planted_case cases[] = {
        {"the command text as a program path", std::nullopt, false},
        {"empty search path", "", false},
        {"search path through the current folder", ".::/usr/bin:/bin", false},
        {"argv[0] naming another program", std::nullopt, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        temp_dir dir;
        const std::string cwd = dir / "here";
        const std::string folder = dir / "jeux";
        console_test::fs::create_directories(cwd);
        console_test::fs::create_directories(folder);
        console_test::fs::copy_file(bin_path("console_relaunch_driver"), folder + "/prog");
        const std::string planted = "#!/bin/sh\n/usr/bin/touch '" + (dir / "PLANTED") + "'\n";
        // What xterm would take for a program path, relative to the current
        // folder, were it handed the command text as one string.
        const std::string command_path = cwd + "/cd \"" + folder + "\"; \"./prog\" ";
        console_test::fs::create_directories(console_test::fs::path{command_path}.parent_path());
        console_test::write_file(command_path, planted, true);
        for (const char *name : {"xterm", "x-terminal-emulator", "sh", "env", "xdg-open", "fake"})
            console_test::write_file(console_test::fs::path{cwd} / name, planted, true);

        const std::string record = dir / "record";
        auto opts = options();
        opts.env.emplace_back("CONSOLE_DRIVER_RECORD", record);
        if (c.path_variable) opts.env.emplace_back("PATH", *c.path_variable);
        opts.cwd = cwd;
        const strings argv = c.lying_argv0
                                 ? strings{"/bin/bash", "-c", "exec -a \"$0\" \"$1\"", cwd + "/fake", folder + "/prog"}
                                 : strings{folder + "/prog"};
        const piped_result res = run_piped(argv, "", opts, 30s);
        EXPECT_TRUE(res.status.ok()) << describe(res.status) << res.err;
        EXPECT_EQ(res.out, "");

        const auto runs = console_test::read_records(record);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_TRUE(runs[0].tty);
        EXPECT_EQ(runs[0].cwd, folder);
        EXPECT_EQ(runs[0].argv, strings{"./prog"});
        EXPECT_FALSE(exists(dir / "PLANTED"));
    }
}

// Without xterm on the search path, Debian's alternative or another
// terminal program opens the window (these hand on to the real xterm, by
// its full path, after noting what they were given).
TEST_F(console_xterm, without_xterm_the_desktops_terminal_program_opens_the_window) {
    const auto xterm = console_test::find_on_path("xterm");
    ASSERT_TRUE(xterm.has_value());
    struct terminal_case {
        const char *name;
        strings title_args;
    };
    const terminal_case cases[] = {
        {"x-terminal-emulator", {"-T", "Essai", "-e"}},
        {"kitty", {"--title=Essai", "-o", "background=white", "-o", "foreground=black"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir bin, dir;
        const std::string args_file = dir / "args";
        console_test::write_file(bin / c.name,
                                 "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + args_file +
                                     "'; done\nwhile [ $# -gt 0 ] && [ \"$1\" != /bin/sh ]; do shift; done\n"
                                     "exec '" +
                                     xterm->string() + "' -e \"$@\"\n",
                                 true);
        const std::string record = dir / "record";
        auto opts = options();
        opts.env.emplace_back("PATH", bin.path().string());
        opts.env.emplace_back("CONSOLE_DRIVER_RECORD", record);
        const std::string program = bin_path("console_relaunch_driver");
        const piped_result res = run_piped({program, "a b"}, "", opts, 30s);
        EXPECT_TRUE(res.status.ok()) << describe(res.status) << res.err;
        EXPECT_EQ(res.out, "");

        const std::string folder = console_test::fs::canonical(program).parent_path().string();
        strings expected = c.title_args;
        expected.insert(expected.end(),
                        {"/bin/sh", "-ec", "cd \"" + folder + "\"; \"./console_relaunch_driver\" 'a b'"});
        std::string expected_text;
        for (const auto &a : expected) expected_text += a + "\n";
        EXPECT_EQ(read_file(args_file), expected_text);
        const auto runs = console_test::read_records(record);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_TRUE(runs[0].tty);
        EXPECT_NE(runs[0].window, "-");
        EXPECT_EQ(runs[0].argv, (strings{"./console_relaunch_driver", "a b"}));
    }
}

// A tool started by a relaunched tool, with the keyword or with its output
// redirected, opens a window of its own: being started by the relaunch is
// not handed down.
TEST_F(console_xterm, a_program_started_from_a_relaunched_one_opens_its_own_window) {
    for (const char *mode : {"keyword", "redirect"}) {
        SCOPED_TRACE(mode);
        temp_dir dir;
        const std::string record = dir / "record";
        auto opts = options();
        opts.env.emplace_back("CONSOLE_DRIVER_RECORD", record);
        opts.env.emplace_back("CONSOLE_DRIVER_NESTED", mode);
        const piped_result res = run_piped({bin_path("console_relaunch_driver"), "a"}, "", opts, 30s);
        EXPECT_TRUE(res.status.ok()) << describe(res.status) << res.err;
        EXPECT_EQ(res.out, "");
        const auto runs = console_test::read_records(record);
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_TRUE(runs[0].tty);
        EXPECT_TRUE(runs[1].tty);
        EXPECT_EQ(runs[1].argv, (strings{"./console_relaunch_driver", "nested"}));
        EXPECT_NE(runs[0].window, "-");
        EXPECT_NE(runs[1].window, "-");
        EXPECT_NE(runs[0].window, runs[1].window) << "the same window";
    }
}

}  // namespace
