// The raw key reader and the terminal: bytes as typed, the terminal's own
// settings between reads and after the end, also when a signal ends the
// process in the middle of a read, and the end of input.
#include "entry_session.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <termios.h>

#include <string>
#include <vector>

namespace {

using namespace entry_test;

std::vector<std::string> driver(std::vector<std::string> args) {
    args.insert(args.begin(), bin_path("entry_driver"));
    return args;
}

termios raw_from(termios t) {
    cfmakeraw(&t);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

TEST(entry_terminal_test, getch_returns_the_bytes_as_typed) {
    pty_process p(driver({"getch"}));
    ASSERT_TRUE(p.wait_raw());
    // Enter, Ctrl-C, Up, é: CR stays CR, Ctrl-C is a byte and no signal, a
    // sequence comes back one byte per call.
    p.write("\r\x03\x1b[A\xc3\xa9");
    ASSERT_TRUE(p.wait_for("k169\r\n")) << visible(p.output());
    EXPECT_EQ(p.output(), "k13\r\nk3\r\nk27\r\nk91\r\nk65\r\nk195\r\nk169\r\n");
    ASSERT_TRUE(p.wait_raw());  // still alive, waiting for the next key
    p.kill(SIGTERM);
    const exit_info e = p.finish(5s);
    EXPECT_EQ(e.signal, SIGTERM) << describe(e);
}

TEST(entry_terminal_test, getch_reads_a_stream_that_is_no_terminal) {
    const piped_result r = run_piped(driver({"getch"}), "ab\r\n\xff", {}, 5s);
    EXPECT_TRUE(r.status.ok()) << describe(r.status);
    EXPECT_EQ(r.out, "k97\nk98\nk13\nk10\nk255\nk-1\ndone\n");
}

// Raw only while a read waits: an ordinary line read between two keys meets
// the terminal as it was found, and so does everything after the program.
TEST(entry_terminal_test, settings_are_the_terminals_own_between_and_after_reads) {
    pty_process p(driver({"getch_lines"}));
    const termios before = p.settings();
    const termios raw = raw_from(before);
    for (const std::string key : {"a", "b"}) {
        SCOPED_TRACE("key " + key);
        ASSERT_TRUE(p.wait_raw());
        EXPECT_TRUE(same_settings(p.settings(), raw)) << describe_settings(p.settings());
        p.write(key);
        ASSERT_TRUE(p.wait_for("k" + std::to_string(int{key[0]}) + "\r\n")) << visible(p.output());
        ASSERT_TRUE(p.wait_cooked());
        EXPECT_TRUE(same_settings(p.settings(), before)) << describe_settings(p.settings());
        // A line typed now is read with the terminal's own editing: echo,
        // erase, and Enter turned into a newline.
        p.write("xy\x7fz\r");
        ASSERT_TRUE(p.wait_for("lxz\r\n")) << visible(p.output());
    }
    ASSERT_TRUE(p.wait_raw());
    p.write("c");
    ASSERT_TRUE(p.wait_for("k99\r\n"));
    ASSERT_TRUE(p.wait_cooked());
    p.write("\x04");  // end of file for the line read: the driver ends
    const exit_info e = p.finish(5s);
    EXPECT_TRUE(e.ok()) << describe(e) << "\n" << visible(p.output());
    EXPECT_TRUE(same_settings(p.settings(), before)) << describe_settings(p.settings());
}

// Killed while a read waits: the terminal gets its settings back, and the
// exit status still tells the signal.
TEST(entry_terminal_test, a_signal_during_a_read_restores_the_terminal) {
    // No core files from SIGQUIT in the test folder.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(std::string{"signal "} + strsignal(sig));
        pty_process p(driver({"nomajloc:1"}));
        const termios before = p.settings();
        ASSERT_TRUE(p.wait_raw());
        p.write("12");
        ASSERT_TRUE(p.wait_for("<12")) << visible(p.output());
        ASSERT_TRUE(p.wait_raw());
        p.kill(sig);
        const exit_info e = p.finish(5s);
        EXPECT_FALSE(e.exited) << describe(e);
        EXPECT_EQ(e.signal, sig) << describe(e);
        EXPECT_TRUE(same_settings(p.settings(), before)) << describe_settings(p.settings());
    }
}

// A program whose own handler ends it with exit() in the middle of a read
// also leaves the terminal as it found it.
TEST(entry_terminal_test, an_exit_during_a_read_restores_the_terminal) {
    pty_process p(driver({"exit_on_term", "nomajloc:1"}));
    const termios before = p.settings();
    ASSERT_TRUE(p.wait_raw());
    p.kill(SIGTERM);
    const exit_info e = p.finish(5s);
    EXPECT_TRUE(e.ok(3)) << describe(e);
    EXPECT_TRUE(same_settings(p.settings(), before)) << describe_settings(p.settings());
}

// A signal that the program handles interrupts the wait; the read goes on
// instead of taking the interruption for the end of input.
TEST(entry_terminal_test, an_interrupted_read_goes_on) {
    pty_process p(driver({"usr1", "nomajloc:1"}));
    ASSERT_TRUE(p.wait_raw());
    p.write("1");
    ASSERT_TRUE(p.wait_for("<1")) << visible(p.output());
    ASSERT_TRUE(p.wait_raw());
    p.kill(SIGUSR1);
    ASSERT_TRUE(p.wait_for("<1u")) << visible(p.output());
    ASSERT_TRUE(p.wait_raw());
    p.write("5\r");
    const exit_info e = p.finish(5s);
    EXPECT_TRUE(e.ok()) << describe(e) << "\n" << visible(p.output());
    const auto seen = parse_entries(p.output());
    ASSERT_EQ(seen.size(), 1u) << visible(p.output());
    EXPECT_EQ(seen[0].result, "15");
}

// A program started with SIGHUP ignored (nohup) keeps ignoring it.
TEST(entry_terminal_test, an_ignored_signal_stays_ignored) {
    pty_process p({"/bin/sh", "-c", "trap '' HUP; exec \"$0\" nomajloc:1", bin_path("entry_driver")});
    const termios before = p.settings();
    ASSERT_TRUE(p.wait_raw());
    p.kill(SIGHUP);
    p.write("5\r");
    const exit_info e = p.finish(5s);
    EXPECT_TRUE(e.ok()) << describe(e);
    const auto seen = parse_entries(p.output());
    ASSERT_EQ(seen.size(), 1u) << visible(p.output());
    EXPECT_EQ(seen[0].result, "5");
    EXPECT_TRUE(same_settings(p.settings(), before));
}

// End of input with nothing typed: the failed keyboard read is reported and
// the program ends with status 1 instead of waiting for ever.
TEST(entry_terminal_test, end_of_input_on_a_terminal_with_nothing_typed) {
    spawn_options opts;
    opts.stdin_devnull = true;
    pty_process p(driver({"des:0"}), opts);
    const termios before = p.settings();
    const exit_info e = p.finish(5s);
    EXPECT_TRUE(e.ok(1)) << describe(e);
    const std::string &out = p.output();
    EXPECT_NE(out.find("<\r\nErreur lors de la saisie au clavier.\r\n"), std::string::npos) << visible(out);
    EXPECT_NE(out.find("gets: "), std::string::npos) << visible(out);
    EXPECT_NE(out.find("..."), std::string::npos) << visible(out);
    EXPECT_EQ(out.find(">"), std::string::npos) << visible(out);
    EXPECT_TRUE(same_settings(p.settings(), before));
}

// End of input after some text: the entry ends with it, like Enter.  The
// next entry has nothing and ends the program.
TEST(entry_terminal_test, end_of_input_in_a_stream) {
    const std::string failure = "\nErreur lors de la saisie au clavier.\n...";
    struct eof_case {
        const char *name;
        std::vector<std::string> ops;
        std::string input;
        std::string out;
        int status;
    };
    const std::vector<eof_case> cases = {
        {"while typing", {"nomajloc:1"}, "12", "<12\n>12|\ndone\n", 0},
        {"inside an escape sequence", {"nomajloc:1"}, "3\x1b", "<3\n>3|\ndone\n", 0},
        {"inside a page sequence", {"nomajloc:1"}, "3\x1b[5", "<3\n>3|\ndone\n", 0},
        {"after a prefix", {"nomajloc:1"}, "3\xc3", "<3\n>3|\ndone\n", 0},
        {"a recalled line", {"nomajloc:1", "nomajloc:1"}, "7\r\x1b[A", "<7\n>7|\n<7\n>7|\ndone\n", 0},
        {"then nothing", {"nomajloc:1", "nomajloc:1"}, "12", "<12\n>12|\n<" + failure, 1},
        {"nothing at all, number", {"chiffre_lettre:0"}, "", "<" + failure, 1},
        {"only a prefix", {"nomajloc:1"}, "\xc3", "<" + failure, 1},
        {"after an allocation", {"stale_er", "nomajloc:1"}, "", "<" + failure, 1},
        {"typed and erased", {"nomajloc:1"}, "1\x7f", "<1\b \b" + failure, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const piped_result r = run_piped(driver(c.ops), c.input, {}, 5s);
        EXPECT_TRUE(r.status.ok(c.status)) << describe(r.status);
        EXPECT_EQ(visible(r.out), visible(c.out));
        if (c.status == 1) {
            EXPECT_EQ(r.err.rfind("gets: ", 0), 0u) << r.err;
            EXPECT_EQ(r.err.find("Success"), std::string::npos) << "a failure told as a success: " << r.err;
        }
    }
}

}  // namespace
