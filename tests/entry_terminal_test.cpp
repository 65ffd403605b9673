// SPDX-License-Identifier: MIT
// What only a terminal shows: the raw key reader and the entry through a
// real pseudo-terminal.  The terminal's settings while a read waits, during
// a whole entry, between entries and after the end, also when a signal
// ends or stops the process; keys typed one by one at speed; the forms of
// the editing keys as terminals send them; the end of input.
//
// Every test gives the pseudo-terminal its settings itself, before the
// program starts, and compares against those: a program quick to go raw can
// never be taken for the terminal's original state.
#include "entry_session.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <termios.h>
#include <time.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace entry_test;

std::vector<std::string> driver(std::vector<std::string> args) {
    args.insert(args.begin(), bin_path("entry_driver"));
    return args;
}

// Ordinary settings, but not the system's defaults for a new pty (an erase
// key of ^H, 9600 baud, no ECHOCTL): a program that "restores" some default
// instead of what it found is caught.
termios ordinary_settings() {
    termios t{};
    t.c_iflag = ICRNL | IXON | BRKINT | IUTF8;
    t.c_oflag = OPOST | ONLCR;
    t.c_cflag = CS8 | CREAD | HUPCL;
    t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHOKE | IEXTEN;
    t.c_cc[VINTR] = 3;
    t.c_cc[VQUIT] = 28;
    t.c_cc[VERASE] = 8;
    t.c_cc[VKILL] = 21;
    t.c_cc[VEOF] = 4;
    t.c_cc[VSTART] = 17;
    t.c_cc[VSTOP] = 19;
    t.c_cc[VSUSP] = 26;
    t.c_cc[VWERASE] = 23;
    t.c_cc[VLNEXT] = 22;
    t.c_cc[VREPRINT] = 18;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    return t;
}

spawn_options on_ordinary_terminal() {
    spawn_options o;
    o.terminal = ordinary_settings();
    return o;
}

termios raw_from(termios t) {
    cfmakeraw(&t);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

// The pty really got the settings given: the comparisons below mean
// something.
void expect_given_settings(const pty_process &p) {
    const termios given = ordinary_settings();
    const termios &t = p.initial_settings();
    EXPECT_EQ(t.c_lflag, given.c_lflag) << describe_settings(t);
    EXPECT_EQ(t.c_cc[VERASE], given.c_cc[VERASE]);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
}

#define EXPECT_SETTINGS(p, expected)                     \
    EXPECT_TRUE(same_settings((p).settings(), expected)) \
        << "now " << describe_settings((p).settings()) << ", expected " << describe_settings(expected)

// Whether process `pid` (a child of the driver, so not ours to wait for)
// is stopped, from its state in /proc.
bool is_stopped(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = s.rfind(')');
    return close != std::string::npos && close + 2 < s.size() && (s[close + 2] == 'T' || s[close + 2] == 't');
}

bool wait_stopped(pid_t pid, bool stopped, millis timeout = 15s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (is_stopped(pid) != stopped) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// The pid of the driver's job, from its first line.
pid_t job_pid(pty_process &p) {
    if (!p.wait_for("job ") || !p.wait_for("\r\n")) return -1;
    return static_cast<pid_t>(std::stoi(p.output().substr(p.output().find("job ") + 4)));
}

// No core files from the signals whose default action dumps one.
void no_core_files() {
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
}

TEST(entry_terminal_test, getch_returns_the_bytes_as_typed) {
    pty_process p(driver({"getch"}), on_ordinary_terminal());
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

// getch on its own is raw only while it reads: an ordinary line read between
// two keys meets the terminal as it was found, and so does everything after
// the program.
TEST(entry_terminal_test, getch_alone_is_raw_only_while_it_reads) {
    pty_process p(driver({"getch_lines"}), on_ordinary_terminal());
    expect_given_settings(p);
    const termios before = p.initial_settings();
    const termios raw = raw_from(before);
    for (const std::string key : {"a", "b"}) {
        SCOPED_TRACE("key " + key);
        ASSERT_TRUE(p.wait_raw());
        EXPECT_SETTINGS(p, raw);
        p.write(key);
        ASSERT_TRUE(p.wait_for("k" + std::to_string(int{key[0]}) + "\r\n")) << visible(p.output());
        ASSERT_TRUE(p.wait_cooked());
        EXPECT_SETTINGS(p, before);
        // A line typed now is read with the terminal's own editing: echo,
        // erase (^H here), and Enter turned into a newline.
        p.write("xy\bz\r");
        ASSERT_TRUE(p.wait_for("lxz\r\n")) << visible(p.output());
    }
    ASSERT_TRUE(p.wait_raw());
    p.write("c");
    ASSERT_TRUE(p.wait_for("k99\r\n"));
    ASSERT_TRUE(p.wait_cooked());
    p.write("\x04");  // end of file for the line read: the driver ends
    const exit_info e = p.finish(5s);
    EXPECT_TRUE(e.ok()) << describe(e) << "\n" << visible(p.output());
    EXPECT_SETTINGS(p, before);
}

// An entry holds the terminal raw from its first read to its Enter, writes
// its closing newline with the ordinary settings back (CR LF on screen),
// and the program meets the ordinary settings between two entries.
TEST(entry_terminal_test, an_entry_is_raw_from_its_first_key_to_its_enter) {
    pty_process p(driver({"nomajloc:1", "line", "nomajloc:1"}), on_ordinary_terminal());
    const termios before = p.initial_settings();
    const termios raw = raw_from(before);
    ASSERT_TRUE(p.wait_raw());
    EXPECT_SETTINGS(p, raw);
    p.write("1");
    ASSERT_TRUE(p.wait_for("<1")) << visible(p.output());
    EXPECT_SETTINGS(p, raw);  // between two keys of the entry
    p.write("2\r");
    ASSERT_TRUE(p.wait_for(">12|\r\n")) << visible(p.output());
    ASSERT_TRUE(p.wait_cooked());
    EXPECT_SETTINGS(p, before);
    p.write("ab\r");  // an ordinary line: the terminal echoes it
    ASSERT_TRUE(p.wait_for("lab|\r\n")) << visible(p.output());
    ASSERT_TRUE(p.wait_raw());
    p.write("3\r");
    const exit_info e = p.finish(5s);
    EXPECT_TRUE(e.ok()) << describe(e);
    EXPECT_EQ(visible(p.output()), visible("<12\r\n>12|\r\nab\r\nlab|\r\n<3\r\n>3|\r\ndone\r\n"));
    EXPECT_SETTINGS(p, before);
}

// 2,000 keys typed one by one with random gaps of 0 to 300 microseconds, in
// lines of ten digits: every line comes back whole and is shown once.  With
// the settings switched around each read, a key arriving between two reads
// would be echoed by the terminal too, and an Enter turned into a line feed
// would leave the entry waiting.  Each line is typed once its entry has
// started: between entries the terminal has its ordinary settings by design.
TEST(entry_terminal_test, keys_typed_one_by_one_at_speed) {
    constexpr int lines = 200;
    std::vector<std::string> ops(lines, "nomajloc:1");
    pty_process p(driver(ops), on_ordinary_terminal());
    std::mt19937 gen(20240611);  // fixed: a failure can be replayed
    std::uniform_int_distribution<int> digit('0', '9');
    std::uniform_int_distribution<long> gap_ns(0, 300'000);
    std::string expected;
    std::string seen;
    for (int i = 0; i < lines; ++i) {
        std::string line;
        for (int k = 0; k < 10; ++k) line += static_cast<char>(digit(gen));
        expected += "<" + line + "\r\n>" + line + "|\r\n";
        ASSERT_TRUE(p.wait_raw()) << "entry " << i + 1 << " never waited";
        for (const char key : line + "\r") {
            p.write(std::string_view{&key, 1});
            const timespec gap{0, gap_ns(gen)};
            nanosleep(&gap, nullptr);
        }
        ASSERT_TRUE(p.wait_for("|\r\n")) << "line " << i + 1 << ": " << visible(p.output());
        seen += p.take_output();
    }
    const exit_info e = p.finish(10s);
    seen += p.output();
    EXPECT_TRUE(e.ok()) << describe(e);
    EXPECT_EQ(visible(seen), visible(expected + "done\r\n"));
    EXPECT_SETTINGS(p, p.initial_settings());
}

// Every signal whose default action ends the process, sent while a read
// waits: the terminal gets its settings back, and the exit status still
// tells the signal.
TEST(entry_terminal_test, an_ending_signal_during_a_read_restores_the_terminal) {
    no_core_files();
    std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1,  SIGUSR2, SIGALRM,
                                SIGPIPE, SIGPROF, SIGVTALRM, SIGXCPU, SIGXFSZ,  SIGABRT, SIGILL,
                                SIGTRAP, SIGSYS,  SIGIO,     SIGPWR,  SIGRTMIN, SIGRTMAX};
    for (const int sig : signals) {
        SCOPED_TRACE(std::string{"signal "} + std::to_string(sig) + " " + strsignal(sig));
        pty_process p(driver({"nomajloc:1"}), on_ordinary_terminal());
        ASSERT_TRUE(p.wait_raw());
        p.write("12");
        ASSERT_TRUE(p.wait_for("<12")) << visible(p.output());
        p.kill(sig);
        const exit_info e = p.finish(5s);
        EXPECT_FALSE(e.exited) << describe(e);
        EXPECT_EQ(e.signal, sig) << describe(e);
        EXPECT_SETTINGS(p, p.initial_settings());
    }
}

// SIGTSTP, SIGTTIN and SIGTTOU stop the process with the terminal given
// back; SIGCONT makes the waiting read raw again, also when a shell has put
// its own settings back in the meantime, and the line typed goes on whole.
// SIGSTOP cannot be caught: the terminal stays raw while stopped, and
// SIGCONT still brings the raw settings back.
TEST(entry_terminal_test, a_stop_gives_the_terminal_back_and_a_continue_takes_it_raw_again) {
    struct stop_case {
        const char *name;
        int sig;
        bool gives_back;
    };
    const stop_case cases[] = {{"SIGTSTP", SIGTSTP, true},
                               {"SIGTTIN", SIGTTIN, true},
                               {"SIGTTOU", SIGTTOU, true},
                               {"SIGSTOP", SIGSTOP, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        pty_process p(driver({"job", "nomajloc:1"}), on_ordinary_terminal());
        const termios before = p.initial_settings();
        const termios raw = raw_from(before);
        const pid_t job = job_pid(p);
        ASSERT_GT(job, 0) << visible(p.output());
        ASSERT_TRUE(p.wait_raw());
        p.write("1");
        ASSERT_TRUE(p.wait_for("<1")) << visible(p.output());

        ::kill(job, c.sig);
        ASSERT_TRUE(wait_stopped(job, true)) << "the job did not stop";
        EXPECT_SETTINGS(p, c.gives_back ? before : raw);
        // A shell takes the terminal back with settings of its own.
        termios shell = before;
        shell.c_lflag &= ~static_cast<tcflag_t>(ECHOK);
        tcsetattr(p.master(), TCSANOW, &shell);

        ::kill(job, SIGCONT);
        ASSERT_TRUE(wait_stopped(job, false)) << "the job did not go on";
        ASSERT_TRUE(p.wait_raw());
        EXPECT_SETTINGS(p, raw);
        p.write("5\r");
        const exit_info e = p.finish(5s);
        EXPECT_TRUE(e.ok()) << describe(e) << "\n" << visible(p.output());
        const auto seen = parse_entries(p.output());
        ASSERT_EQ(seen.size(), 1u) << visible(p.output());
        EXPECT_EQ(seen[0].echo, "15");
        EXPECT_EQ(seen[0].result, "15");
        EXPECT_SETTINGS(p, before);
    }
}

// A program started in the background (as with "&") leaves the terminal to
// the job in front: its switch to raw stops it before anything changes, a
// continue while it is still in the background changes nothing either (it
// stops again), and once brought to the foreground and continued it takes
// the terminal raw and the entry goes on.
TEST(entry_terminal_test, a_job_in_the_background_leaves_the_terminal_alone) {
    const testsupport::temp_dir dir{"entry-job"};
    const std::string events = dir / "events";
    pty_process p(driver({"background_job:" + events, "nomajloc:1"}), on_ordinary_terminal());
    const termios before = p.initial_settings();
    const pid_t job = job_pid(p);
    ASSERT_GT(job, 0) << visible(p.output());
    auto stops = [&] {
        std::ifstream f(events);
        std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::size_t n = 0;
        for (auto pos = text.find("stopped"); pos != std::string::npos; pos = text.find("stopped", pos + 1)) ++n;
        return n;
    };
    auto wait_stops = [&](std::size_t n) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (stops() < n) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    };
    ASSERT_TRUE(wait_stops(1)) << "the background job never stopped";
    EXPECT_SETTINGS(p, before);
    ::kill(job, SIGCONT);  // as "bg" would
    ASSERT_TRUE(wait_stops(2)) << "the job went on in the background";
    EXPECT_SETTINGS(p, before);

    p.kill(SIGUSR1);  // the driver's "fg"
    ASSERT_TRUE(p.wait_raw());
    EXPECT_SETTINGS(p, raw_from(before));
    p.write("5\r");
    const exit_info e = p.finish(5s);
    EXPECT_TRUE(e.ok()) << describe(e) << "\n" << visible(p.output());
    const auto seen = parse_entries(p.output());
    ASSERT_EQ(seen.size(), 1u) << visible(p.output());
    EXPECT_EQ(seen[0].result, "5");
    EXPECT_SETTINGS(p, before);
}

// A program whose own handler ends it with exit() in the middle of a read
// also leaves the terminal as it found it.
TEST(entry_terminal_test, an_exit_during_a_read_restores_the_terminal) {
    pty_process p(driver({"exit_on_term", "nomajloc:1"}), on_ordinary_terminal());
    ASSERT_TRUE(p.wait_raw());
    p.kill(SIGTERM);
    const exit_info e = p.finish(5s);
    EXPECT_TRUE(e.ok(3)) << describe(e);
    EXPECT_SETTINGS(p, p.initial_settings());
}

// A signal that the program handles itself keeps its handler: it
// interrupts the wait, and the read goes on instead of taking the
// interruption for the end of input.
TEST(entry_terminal_test, an_interrupted_read_goes_on) {
    pty_process p(driver({"usr1", "nomajloc:1"}), on_ordinary_terminal());
    ASSERT_TRUE(p.wait_raw());
    p.write("1");
    ASSERT_TRUE(p.wait_for("<1")) << visible(p.output());
    p.kill(SIGUSR1);
    ASSERT_TRUE(p.wait_for("<1u")) << visible(p.output());
    p.write("5\r");
    const exit_info e = p.finish(5s);
    EXPECT_TRUE(e.ok()) << describe(e) << "\n" << visible(p.output());
    const auto seen = parse_entries(p.output());
    ASSERT_EQ(seen.size(), 1u) << visible(p.output());
    EXPECT_EQ(seen[0].result, "15");
    EXPECT_SETTINGS(p, p.initial_settings());
}

// A program started with a signal ignored (nohup, a shell's trap) keeps
// ignoring it.
TEST(entry_terminal_test, an_ignored_signal_stays_ignored) {
    struct ignored_case {
        const char *name;  // as the shell's trap takes it
        int sig;
    };
    const ignored_case cases[] = {{"HUP", SIGHUP}, {"PIPE", SIGPIPE}, {"USR2", SIGUSR2}, {"TSTP", SIGTSTP}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // As a job, so that an ignored SIGTSTP is told from one that the
        // system discards in an orphaned process group.
        pty_process p({"/bin/sh", "-c", std::string{"trap '' "} + c.name + "; exec \"$0\" job nomajloc:1",
                       bin_path("entry_driver")},
                      on_ordinary_terminal());
        const pid_t job = job_pid(p);
        ASSERT_GT(job, 0) << visible(p.output());
        ASSERT_TRUE(p.wait_raw());
        p.write("4");
        ASSERT_TRUE(p.wait_for("<4")) << visible(p.output());
        ::kill(job, c.sig);
        p.write("5\r");
        const exit_info e = p.finish(5s);
        EXPECT_TRUE(e.ok()) << describe(e);
        const auto seen = parse_entries(p.output());
        ASSERT_EQ(seen.size(), 1u) << visible(p.output());
        EXPECT_EQ(seen[0].result, "45");
        EXPECT_SETTINGS(p, p.initial_settings());
    }
}

// The editing keys in every form that terminals send, typed in a bare pty:
// each acts, and nothing of its sequence reaches the line.
TEST(entry_terminal_test, editing_keys_in_every_form) {
    for (const key_form &f : key_forms) {
        SCOPED_TRACE(f.name);
        const key_scene scene = key_scene_for(f.key);
        std::vector<std::string> ops;
        for (const auto &h : scene.history) ops.push_back("history:" + h);
        ops.push_back("nomajloc:3");  // a mode that would take an A typed by mistake
        pty_process p(driver(ops), on_ordinary_terminal());
        ASSERT_TRUE(p.wait_raw());
        p.write(scene.before + std::string{f.bytes} + scene.after + "\r");
        const exit_info e = p.finish(5s);
        EXPECT_TRUE(e.ok()) << describe(e);
        const auto seen = parse_entries(p.output());
        ASSERT_EQ(seen.size(), 1u) << visible(p.output());
        EXPECT_EQ(seen[0].result, scene.line);
        EXPECT_EQ(visible(seen[0].echo), visible(scene.echo));
        EXPECT_SETTINGS(p, p.initial_settings());
    }
}

// End of input with nothing typed: the failed keyboard read is reported and
// the program ends with status 1 instead of waiting for ever.
TEST(entry_terminal_test, end_of_input_on_a_terminal_with_nothing_typed) {
    spawn_options opts = on_ordinary_terminal();
    opts.stdin_devnull = true;
    pty_process p(driver({"des:0"}), opts);
    const exit_info e = p.finish(5s);
    EXPECT_TRUE(e.ok(1)) << describe(e);
    const std::string &out = p.output();
    EXPECT_NE(out.find("<\r\nErreur lors de la saisie au clavier.\r\n"), std::string::npos) << visible(out);
    EXPECT_NE(out.find("gets: "), std::string::npos) << visible(out);
    EXPECT_NE(out.find("..."), std::string::npos) << visible(out);
    EXPECT_EQ(out.find(">"), std::string::npos) << visible(out);
    EXPECT_SETTINGS(p, p.initial_settings());
}

}  // namespace
