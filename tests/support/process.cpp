// SPDX-License-Identifier: MIT
#include "process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <utmp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

namespace testsupport {

namespace {

using clock_type = std::chrono::steady_clock;

// Clamped at 0 because poll treats a negative timeout as waiting forever.
int remaining_ms(clock_type::time_point deadline) {
    const auto left = std::chrono::duration_cast<millis>(deadline - clock_type::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// In the child, after fork: environment, folder, then exec.  Never returns.
[[noreturn]] void exec_child(const std::vector<std::string> &argv, const spawn_options &opts) {
    // Unsetting comes first, so a name that is in both lists ends up set.
    for (const auto &name : opts.unset_env) unsetenv(name.c_str());
    for (const auto &[name, value] : opts.env) setenv(name.c_str(), value.c_str(), 1);
    // Status 126 marks a failure to prepare the child, and 127 marks a failed exec, so the two
    // stay apart in the exit code.
    if (!opts.cwd.empty() && chdir(opts.cwd.c_str()) != 0) _exit(126);
    if (opts.stdin_devnull) {
        const int fd = open("/dev/null", O_RDONLY);
        if (fd < 0 || dup2(fd, 0) < 0) _exit(126);
        close(fd);
    }
    // Only closed and dev_full act here; any other setting leaves descriptor 1 or 2 as the caller
    // arranged it before the call. Writes to /dev/full fail with ENOSPC.
    for (const auto &[fd, where] : {std::pair{1, opts.out}, std::pair{2, opts.err}}) {
        if (where == stream_to::closed) {
            close(fd);
        } else if (where == stream_to::dev_full) {
            const int full = open("/dev/full", O_WRONLY);
            if (full < 0 || dup2(full, fd) < 0) _exit(126);
            close(full);
        }
    }
    // execvp wants a null-terminated array of char *; the strings in argv outlive the call and are
    // not changed.
    std::vector<char *> args;
    args.reserve(argv.size() + 1);
    for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// A status that is neither an exit nor a signal leaves e as default-constructed.
exit_info decode(int status) {
    exit_info e;
    if (WIFEXITED(status)) {
        e.exited = true;
        e.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        e.signal = WTERMSIG(status);
    }
    return e;
}

// Waits for pid until the deadline; kills it past the deadline.
exit_info reap(pid_t pid, clock_type::time_point deadline) {
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return decode(status);
        // waitpid failing (for instance, no such child) gives a default exit_info rather than
        // waiting on.
        if (r < 0) return {};
        // Past the deadline the child is killed and then waited for without WNOHANG, so no zombie
        // is left.
        if (clock_type::now() >= deadline) {
            ::kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            exit_info e = decode(status);
            e.timed_out = true;
            return e;
        }
        std::this_thread::sleep_for(5ms);
    }
}

}  // namespace

// Gives for example "exit 2" or "signal 9 (timed out and killed)"; an exit_info with exited false
// is described by its signal field.
std::string describe(const exit_info &e) {
    std::string s = e.exited ? "exit " + std::to_string(e.code) : "signal " + std::to_string(e.signal);
    if (e.timed_out) s += " (timed out and killed)";
    return s;
}

std::string bin_path(std::string_view name) { return std::string{TESTSUPPORT_BIN_DIR} + "/" + std::string{name}; }

pty_process::pty_process(const std::vector<std::string> &argv, const spawn_options &opts) {
    struct winsize ws {};
    ws.ws_row = opts.rows;
    ws.ws_col = opts.cols;
    // openpty and fork rather than forkpty: the settings are read before the
    // child exists, so a child quick to change them cannot be taken for
    // the terminal's original state.
    int slave = -1;
    // Given settings are applied to the slave by openpty, so the child starts with them.
    const struct termios *given = opts.terminal ? &*opts.terminal : nullptr;
    if (openpty(&master_, &slave, nullptr, given, &ws) != 0)
        throw std::runtime_error(std::string{"openpty: "} + std::strerror(errno));
    // The child's program does not inherit the master end.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    tcgetattr(master_, &initial_);
    pid_ = fork();
    if (pid_ < 0) {
        const int e = errno;
        close(slave);
        throw std::runtime_error(std::string{"fork: "} + std::strerror(e));
    }
    if (pid_ == 0) {
        // A child starts with every signal at its default action and none
        // blocked, whatever the test process had (a pipe writer ignores
        // SIGPIPE); only ignored signals would survive the exec.
        for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // login_tty makes the slave the child's controlling terminal and its descriptors 0, 1 and
        // 2 in a new session.
        if (login_tty(slave) != 0) _exit(126);
        exec_child(argv, opts);
    }
    // Once the child and its descendants close their copies of the slave, reads on the master fail
    // with EIO, which pump takes as the end.
    close(slave);
}

// A child never reaped through finish is killed and waited for here.
pty_process::~pty_process() {
    if (!reaped_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    if (master_ >= 0) close(master_);
}

void pty_process::write(std::string_view bytes) {
    // Partial writes are resumed at the first unwritten byte; EINTR retries the same write.
    while (!bytes.empty()) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string{"write to pty: "} + std::strerror(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Returns true while more output may come, false once the end was seen; each call reads at most
// 4096 bytes.
bool pty_process::pump(millis timeout) {
    if (eof_) return false;
    struct pollfd p {
        master_, POLLIN, 0
    };
    const int r = poll(&p, 1, static_cast<int>(timeout.count()));
    if (r <= 0) return true;  // nothing yet
    char buf[4096];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
        out_.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    eof_ = true;  // EIO: every slave descriptor is closed
    return false;
}

bool pty_process::wait_for(std::string_view needle, millis timeout) {
    const auto deadline = clock_type::now() + timeout;
    // Output already buffered is searched first, so a needle that is already present returns at
    // once; each pump waits at most 50 ms so the deadline is checked often.
    while (out_.find(needle) == std::string::npos) {
        if (clock_type::now() >= deadline) return false;
        if (!pump(millis{std::min(remaining_ms(deadline), 50)})) return out_.find(needle) != std::string::npos;
    }
    return true;
}

struct termios pty_process::settings() const {
    struct termios t {};
    // The master reports the terminal's current settings, including changes the child made to the
    // slave.
    tcgetattr(master_, &t);
    return t;
}

bool pty_process::wait_raw(millis timeout) {
    const auto deadline = clock_type::now() + timeout;
    for (;;) {
        if ((settings().c_lflag & ICANON) == 0) return true;
        if (clock_type::now() >= deadline) return false;
        // Settings are checked about every 2 ms.
        pump(2ms);  // keep draining output so the child never blocks on it
    }
}

bool pty_process::wait_cooked(millis timeout) {
    const auto deadline = clock_type::now() + timeout;
    for (;;) {
        if ((settings().c_lflag & ICANON) != 0) return true;
        if (clock_type::now() >= deadline) return false;
        pump(2ms);
    }
}

// Only sends the signal; finish or the destructor reaps the child.
void pty_process::kill(int sig) { ::kill(pid_, sig); }

exit_info pty_process::finish(millis timeout) {
    // A second call returns the same info without waiting again.
    if (reaped_) return info_;
    const auto deadline = clock_type::now() + timeout;
    // Drain until EIO, or until the child is gone and nothing more comes.
    while (!eof_ && clock_type::now() < deadline) {
        pump(millis{std::min(remaining_ms(deadline), 50)});
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            info_ = decode(status);
            reaped_ = true;
            // The child is gone: collect what is still buffered, then stop.
            while (!eof_ && pump(20ms)) {
                struct pollfd p {
                    master_, POLLIN, 0
                };
                if (poll(&p, 1, 20) <= 0) break;
            }
            return info_;
        }
    }
    // Reached at EOF or at the deadline; reap waits for whatever time is left and kills the child
    // past it.
    info_ = reap(pid_, deadline);
    reaped_ = true;
    return info_;
}

piped_result run_piped(const std::vector<std::string> &argv, std::string_view input, const spawn_options &opts,
                       millis timeout) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    // O_CLOEXEC keeps the pipe ends from leaking into the program; dup2 clears the flag on the
    // copies at 0, 1 and 2.
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        // The new session also puts the child in a process group of its own, away from signals
        // raised on the test's terminal.
        setsid();  // no controlling terminal
        exec_child(argv, opts);
    }
    // The parent keeps only its own ends, so a read sees end of file once the child closes its
    // output.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    // SIGPIPE is ignored so that writing input to a child that has already exited fails with EPIPE
    // instead of ending the test process; this setting stays for the rest of the process.
    signal(SIGPIPE, SIG_IGN);

    piped_result res;
    const auto deadline = clock_type::now() + timeout;
    std::size_t written = 0;
    int in_fd = in_pipe[1];
    // Empty input closes stdin at once, so the child reads end of file.
    if (input.empty()) {
        close(in_fd);
        in_fd = -1;
    }
    int out_fd = out_pipe[0], err_fd = err_pipe[0];
    while ((out_fd >= 0 || err_fd >= 0) && clock_type::now() < deadline) {
        // poll ignores entries whose descriptor is negative, so closed streams drop out without
        // rebuilding the array.
        struct pollfd p[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {in_fd, POLLOUT, 0}};
        // A timeout or an interrupted poll just rechecks the loop's condition.
        if (poll(p, 3, std::min(remaining_ms(deadline), 50)) <= 0) continue;
        char buf[4096];
        for (int k = 0; k < 2; ++k) {
            int &fd = k == 0 ? out_fd : err_fd;
            if (fd >= 0 && (p[k].revents & (POLLIN | POLLHUP))) {
                const ssize_t n = read(fd, buf, sizeof buf);
                if (n > 0) {
                    (k == 0 ? res.out : res.err).append(buf, static_cast<std::size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    close(fd);
                    fd = -1;
                }
            }
        }
        if (in_fd >= 0 && (p[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = ::write(in_fd, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            // A failed write, such as EPIPE from a child that closed stdin, stops the input.
            if (n < 0 || written == input.size()) {
                close(in_fd);
                in_fd = -1;
            }
        }
    }
    for (int fd : {in_fd, out_fd, err_fd})
        if (fd >= 0) close(fd);
    // Uses the same deadline: if the loop stopped there, the child is killed.
    res.status = reap(pid, deadline);
    return res;
}

}  // namespace testsupport
