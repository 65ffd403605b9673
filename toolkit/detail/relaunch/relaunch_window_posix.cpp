// SPDX-License-Identifier: MIT
// The terminal window (open_window, declared in relaunch_platform.hpp): the
// terminal programs tried in turn, each waited for until the program
// reports from its window or it ends without one; then this process
// follows the window to its end.

#include "detail/relaunch/relaunch_platform.hpp"
#include "detail/relaunch/relaunch_delays.hpp"
#include "detail/relaunch/relaunch_posix.hpp"
#include "detail/platform/path_component.hpp"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace toolkit::detail {

using namespace relaunch;

namespace {

using steady = std::chrono::steady_clock;

// How often the opener looks at whether the terminal program has ended
// while no report has come, where the system cannot tell it at once.
constexpr int poll_interval_ms = 100;
// How long a terminal program that ended without a report may keep the
// caller waiting before the wait is said.
constexpr std::chrono::seconds silent_wait{1};

enum class window_wait { came_up, failed, interrupted };

struct wait_result {
    window_wait outcome = window_wait::failed;
    int connection = -1;
    std::optional<int> status;  // the terminal program's, once it has ended
};

// A descriptor that becomes readable when the child ends, where the system
// has them (Linux 5.3 on); -1 elsewhere, and the end is then looked for
// every poll_interval_ms.
class child_end {
public:
    explicit child_end(pid_t pid) {
#if defined(SYS_pidfd_open)
        fd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
        (void)pid;
#endif
    }
    ~child_end() {
        if (fd_ >= 0) ::close(fd_);
    }
    child_end(const child_end &) = delete;
    child_end &operator=(const child_end &) = delete;
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// Waits until the program reports from the window, or the terminal
// program has ended without any report (for one that may hand its window to
// a server, a little longer), or a signal came.
wait_result wait_for_window(ready_channel &channel, pid_t pid, bool stays, std::string_view program,
                            late_window_notice say_waiting) {
    wait_result result;
    const child_end end{pid};
    std::optional<steady::time_point> grace_start, grace_end;
    bool said = false;
    for (;;) {
        if (caught_signal != 0) {
            if (!result.status) result.status = wait_child(pid);
            result.outcome = window_wait::interrupted;
            return result;
        }
        const bool watch_end = !result.status && end.fd() >= 0;
        struct pollfd p[2] = {{channel.fd(), POLLIN, 0}, {watch_end ? end.fd() : -1, POLLIN, 0}};
        if (::poll(p, 2, watch_end ? -1 : poll_interval_ms) > 0 && (p[0].revents & POLLIN) != 0) {
            result.connection = channel.take_report();
            if (result.connection >= 0) {
                result.outcome = window_wait::came_up;
                return result;
            }
        }
        if (!result.status) {
            int status = 0;
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == 0 || (r < 0 && errno == EINTR)) continue;
            result.status = r == pid ? status : 0;
            forward_to = 0;  // its id may be given to another process now
            // A report that came just before the end.
            result.connection = channel.take_report();
            if (result.connection >= 0) {
                result.outcome = window_wait::came_up;
                return result;
            }
            const bool success = WIFEXITED(*result.status) && WEXITSTATUS(*result.status) == 0;
            if (stays || !success) return result;
            grace_start = steady::now();
            grace_end = *grace_start + late_window_grace();
        } else if (steady::now() >= *grace_end) {
            return result;
        } else if (!said && steady::now() >= *grace_start + silent_wait) {
            // Not a silence: the caller is told what it waits for, and for
            // how long at most.
            said = true;
            if (say_waiting != nullptr)
                say_waiting(program, static_cast<int>(
                                         std::chrono::ceil<std::chrono::seconds>(*grace_end - steady::now()).count()));
        }
    }
}

// The program runs in the window: wait for its end, then end likewise.
[[noreturn]] void follow_window(ready_channel &channel, pid_t pid, const wait_result &up) {
    channel.close();  // nobody else has any business connecting
    const int status = up.status ? *up.status : wait_child(pid);
    forward_to = 0;
    // A terminal program that handed its window to a server of its own
    // has ended before the program in it: wait for the program's end of the
    // connection.
    char buf[64];
    for (;;) {
        const ssize_t n = ::read(up.connection, buf, sizeof buf);
        if (n > 0) continue;
        if (n < 0 && errno == EINTR && caught_signal == 0) continue;
        break;
    }
    end_like(status);
}

}  // namespace

window_attempt open_window(const launch_plan &plan, std::string_view desktop, late_window_notice say_waiting) {
    window_attempt attempt;
    ready_channel channel;
    // Without a socket nothing can tell whether the window came up: the
    // process becomes the first terminal program found, as it always did.
    const bool can_wait = channel.open();
    signal_forwarding forwarding;
    std::vector<terminal_kind> tried;
    for (const auto &candidate : terminal_order(desktop)) {
        auto path = find_program(candidate.file);
        if (!path) continue;
        terminal_program program = candidate;
        if (candidate.kind == terminal_kind::debian_alternative) {
            // The alternative mostly names a terminal program of the table,
            // or a script that translates xterm's options for it and drops
            // the rest (the option that keeps the program in the foreground
            // among them): that program itself is started, with its own
            // options, in the alternative's place in the order.
            if (char *target = ::realpath(path->c_str(), nullptr); target != nullptr) {
                const std::string name{last_component(target)};
                std::free(target);
                if (const auto named = terminal_named(name)) {
                    if (auto real = find_program(named->file)) {
                        program = *named;
                        path = std::move(real);
                    }
                }
            }
        }
        if (std::find(tried.begin(), tried.end(), program.kind) != tried.end()) continue;
        tried.push_back(program.kind);

        std::vector<std::string> args = terminal_arguments(program.kind, plan);
        args.insert(args.begin(), std::string{program.file});
        if (!can_wait) {
            auto env = environment_with("");
            auto argv = pointers(args);
            auto envp = pointers(env);
            ::execve(path->c_str(), argv.data(), envp.data());
            continue;
        }
        const pid_t pid = spawn(*path, std::move(args), environment_with(channel.marker()));
        if (pid < 0) continue;
        if (program.kind == terminal_kind::xterm) attempt.xterm_started = true;
        forward_to = pid;
        const wait_result result = wait_for_window(channel, pid, program.stays, candidate.file, say_waiting);
        if (result.outcome == window_wait::came_up) follow_window(channel, pid, result);
        forward_to = 0;
        if (result.outcome == window_wait::interrupted) {
            channel.close();
            end_by_signal(caught_signal);
        }
    }
    return attempt;
}

}  // namespace toolkit::detail
