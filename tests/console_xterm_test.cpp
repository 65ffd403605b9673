// The relaunch end to end in a real xterm, on a virtual X display of the
// test's own (Xvfb), looked at the way a user would: the window's title,
// its colours on a screenshot, what the program wrote in it (xterm's own log
// of the window), and Enter typed into it.
#include "console_support.hpp"
#include "process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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
using console_test::fs::exists;
using console_test::read_file;
using console_test::temp_dir;
using strings = std::vector<std::string>;
using steady = std::chrono::steady_clock;

bool on_path(const std::string &name) {
    const char *path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string dir{rest.substr(0, colon)};
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
    return false;
}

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

    static void SetUpTestSuite() {
        for (const char *tool : {"Xvfb", "xterm", "xdotool", "import"})
            if (!on_path(tool)) return;  // each test skips, naming the tool
        int fds[2];
        if (pipe(fds) != 0) return;
        xvfb_pid = fork();
        if (xvfb_pid == 0) {
            // The display number chosen by Xvfb itself arrives on descriptor 3.
            dup2(fds[1], 3);
            const int null_fd = open("/dev/null", O_RDWR);
            dup2(null_fd, 0);
            dup2(null_fd, 1);
            dup2(null_fd, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        const auto deadline = steady::now() + 15s;
        while (steady::now() < deadline && number.find('\n') == std::string::npos) {
            struct pollfd p {fds[0], POLLIN, 0};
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
    }

    void SetUp() override {
        for (const char *tool : {"Xvfb", "xterm", "xdotool", "import"})
            if (!on_path(tool))
                GTEST_SKIP() << tool << " is not installed (tools/install-test-deps installs it)";
        ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    }

    // Everything these tests start sees the virtual display.
    spawn_options options() const {
        spawn_options o;
        o.env = {{"DISPLAY", display}};
        o.unset_env = {"TOOLKIT_RELANCE_DIRECTE", "XENVIRONMENT", "XAPPLRESDIR"};
        return o;
    }

    std::string x_tool(const strings &argv) const {
        return run_piped(argv, "", options(), 10s).out;
    }

    std::string find_window(const std::string &title) const {
        std::string id;
        eventually([&] {
            const std::string out = x_tool({"xdotool", "search", "--name", "^" + title + "$"});
            id = out.substr(0, out.find('\n'));
            return !id.empty();
        });
        return id;
    }

    std::optional<image> screenshot(const std::string &window) const {
        return parse_ppm(x_tool({"import", "-window", window, "-depth", "8", "ppm:-"}));
    }
};

TEST_F(console_xterm, dice_program_with_redirected_output_opens_its_white_window) {
    temp_dir dir;
    // xterm logs what the program writes in the window; the user's shell is
    // one that also records how the command text ended.
    const std::string log = dir / "window.log";
    console_test::write_file(dir / "resources", "XTerm*logging: true\nXTerm*logFile: " + log + "\n");
    console_test::write_file(dir / "shell",
                             "#!/bin/sh\n/bin/sh -c \"$2\"\ns=$?\necho $s > '" + (dir / "status") + "'\nexit $s\n",
                             true);
    auto opts = options();
    opts.env.emplace_back("XENVIRONMENT", dir / "resources");
    opts.env.emplace_back("SHELL", dir / "shell");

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

    // Enter, typed into the window, ends the program with status 0.
    x_tool({"xdotool", "windowfocus", "--sync", window, "key", "Return"});
    ASSERT_TRUE(eventually([&] { return exists(dir / "status"); })) << "the program did not end";
    EXPECT_EQ(read_file(dir / "status"), "0\n");

    const piped_result res = run.get();
    EXPECT_TRUE(res.status.ok()) << describe(res.status) << res.err;
    EXPECT_EQ(res.out, "") << "output went to the redirected file, not to the window";
}

// Arguments and a folder full of shell syntax reach the program in the
// window unchanged, and nothing in them runs.
TEST_F(console_xterm, arguments_and_folder_reach_the_program_unchanged) {
    struct way {
        const char *label;
        const char *shell;
        bool keyword_in_terminal;
    };
    const way ways[] = {
        {"output redirected, sh as the user's shell", "/bin/sh", false},
        {"swxterm in a terminal, bash as the user's shell", "/bin/bash", true},
    };
    const strings args{"a b",           "it's",        "say \"hi\"", "$HOME", "$(touch INJ1)", ";touch INJ2",
                       "`touch INJ3`",  "back\\slash", "",           "=x",    "*",             "-v",
                       "a|touch INJ4",  "\xe9t\xe9"};
    for (const auto &w : ways) {
        SCOPED_TRACE(w.label);
        temp_dir dir;
        const std::string folder = dir / "mes \"jeux\" l'\xe9t\xe9 $HOME `touch INJ0`; (x)";
        console_test::fs::create_directories(folder);
        const std::string program = folder + "/mon prog";
        console_test::fs::copy_file(bin_path("console_relaunch_driver"), program);
        const std::string record = dir / "record";
        auto opts = options();
        opts.env.emplace_back("SHELL", w.shell);
        opts.env.emplace_back("CONSOLE_DRIVER_RECORD", record);
        opts.cwd = dir.path().string();

        strings argv{program};
        if (w.keyword_in_terminal) argv.emplace_back("swxterm");
        argv.insert(argv.end(), args.begin(), args.end());
        if (w.keyword_in_terminal) {
            pty_process p(argv, opts);
            ASSERT_TRUE(eventually([&] { return exists(record); })) << p.output();
            const exit_info e = p.finish(15s);
            EXPECT_TRUE(e.ok()) << describe(e);
            // xterm's own warnings may show there, the program's output not.
            EXPECT_EQ(p.output().find("go on"), std::string::npos) << p.output();
        } else {
            const piped_result res = run_piped(argv, "", opts, 20s);
            EXPECT_TRUE(res.status.ok()) << describe(res.status) << res.err;
            EXPECT_EQ(res.out, "");
        }

        const auto runs = console_test::read_records(record);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_TRUE(runs[0].tty) << "runs in the window's terminal";
        EXPECT_EQ(runs[0].cwd, folder);
        ASSERT_EQ(runs[0].argv.size(), args.size() + 1);
        EXPECT_EQ(runs[0].argv[0], "./mon prog");
        for (std::size_t i = 0; i < args.size(); ++i) EXPECT_EQ(runs[0].argv[i + 1], args[i]) << "argument " << i;
        for (const char *injected : {"INJ0", "INJ1", "INJ2", "INJ3", "INJ4"}) {
            EXPECT_FALSE(exists(dir / injected)) << injected;
            EXPECT_FALSE(exists(folder + "/" + injected)) << injected;
        }
    }
}

}  // namespace
