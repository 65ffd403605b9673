// SPDX-License-Identifier: MIT
// Test support: run a program under a real pseudo-terminal or with pipes,
// with a timeout on every wait so that a hang fails in seconds.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

using namespace std::chrono_literals;
using millis = std::chrono::milliseconds;

// How a child ended.
struct exit_info {
    bool exited = false;     // ended through exit()/return
    int code = -1;           // exit code when exited
    int signal = 0;          // terminating signal otherwise
    bool timed_out = false;  // still running at the deadline (then killed)

    bool ok(int expected = 0) const { return exited && code == expected && !timed_out; }
};

std::string describe(const exit_info &e);

// Where a child's standard output or error goes instead of the usual place
// (the pipe of run_piped, the terminal of pty_process).
enum class stream_to {
    usual,
    dev_full,  // /dev/full: every write fails with ENOSPC
    closed,    // no descriptor at all: every write fails with EBADF
};

struct spawn_options {
    std::vector<std::pair<std::string, std::string>> env;  // set in the child
    std::vector<std::string> unset_env;                    // removed in the child
    std::string cwd;                                       // empty: inherit
    unsigned short rows = 24, cols = 80;
    bool stdin_devnull = false;  // pty: standard input at end of file from the start
    // pty: the terminal's settings when the child starts; none: the system's
    // defaults for a new pseudo-terminal.
    std::optional<struct termios> terminal;
    stream_to out = stream_to::usual;
    stream_to err = stream_to::usual;
};

// A child process whose standard input, output and error are the slave side
// of a fresh pseudo-terminal; the test holds the master.
class pty_process {
public:
    explicit pty_process(const std::vector<std::string> &argv, const spawn_options &opts = {});
    ~pty_process();
    pty_process(const pty_process &) = delete;
    pty_process &operator=(const pty_process &) = delete;

    // Writes bytes to the terminal, as keys typed in one burst.
    void write(std::string_view bytes);

    // Reads until the output seen so far contains needle, or the timeout.
    bool wait_for(std::string_view needle, millis timeout = 15s);

    // Waits until the child has put the terminal in raw mode (no ICANON),
    // which is when a key reader is waiting for its next byte.
    bool wait_raw(millis timeout = 15s);

    // Waits until the terminal is back in canonical mode.
    bool wait_cooked(millis timeout = 15s);

    // Settings of the terminal, as the child last set them.
    struct termios settings() const;

    // Settings of the terminal before the child could run: what a program
    // that leaves the terminal as it found it must leave behind.
    const struct termios &initial_settings() const { return initial_; }

    // Reads everything until the child ends (EIO on the master), reaps it and
    // tells how it ended; kills it when it outlives the timeout.
    exit_info finish(millis timeout = 10s);

    // Sends a signal to the child.
    void kill(int sig);

    const std::string &output() const { return out_; }
    std::string take_output() { return std::exchange(out_, {}); }
    int master() const { return master_; }
    pid_t pid() const { return pid_; }

private:
    bool pump(millis timeout);  // one read attempt; false on EOF/EIO
    int master_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    bool eof_ = false;
    std::string out_;
    exit_info info_;
    struct termios initial_ {};
};

// Result of a run with pipes.
struct piped_result {
    std::string out;
    std::string err;
    exit_info status;
};

// Runs argv with standard input fed from `input` (then closed) and standard
// output and error captured; no terminal anywhere.
piped_result run_piped(const std::vector<std::string> &argv, std::string_view input, const spawn_options &opts = {},
                       millis timeout = 10s);

// Path of a helper program built beside the tests (TESTSUPPORT_BIN_DIR).
std::string bin_path(std::string_view name);

}  // namespace testsupport
