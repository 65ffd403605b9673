// SPDX-License-Identifier: MIT
// The relaunch's process steps on Linux and other POSIX systems (declared
// in relaunch_platform.hpp).  Part of the platform layer: it takes its
// process, socket and signal interfaces from the system headers directly.
//
// How the relaunch learns that the window came up.  The terminal program is
// started as a child, never by replacing this process, so that the run is
// not lost when no window comes up (no X server behind DISPLAY, a terminal
// program that fails, a program that cannot start in it).  Its environment
// holds the marker TOOLKIT_RELANCE=w:<token>:<name>, a random token and the
// name of a listening socket in the system's abstract socket namespace: a
// name, not a file, so that nothing is left behind in any folder however
// this process ends (killed outright included).  The program started in the
// window finds the marker at its own call of startxterm, connects, sends the
// token and gets it back with "ok": from then on both sides know.  Each side
// talks only to a process of its own user: any local user may see the name,
// none but this user may take part in the exchange.  This process
// then waits for the terminal program (and for the program's end of the
// connection) and ends with the terminal program's status.  When the
// terminal program ends without a report, nothing ran in its window, and
// the next terminal program is tried; after the last, the caller goes on
// (message, notice, direct start).
//
// The direct start replaces the process and keeps its id; its marker is
// d:<pid>, which no other process can take for its own.
//
// The marker is read, and taken out of the environment, when the program
// image starts (before main), not at the first call of startxterm: a
// program that forks before that call (or a child it forks later) shares
// what its image learnt at its start, so that neither it nor its children
// take a marker naming another process for a reason to start again, once
// per generation, for ever.

#include "detail/relaunch_platform.hpp"
#include "detail/relaunch_hooks.hpp"
#include "detail/path_component.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern char **environ;

namespace toolkit::detail {

namespace {

using steady = std::chrono::steady_clock;

constexpr const char *marker_name = "TOOLKIT_RELANCE";
constexpr std::string_view marker_prefix{"TOOLKIT_RELANCE="};
constexpr std::string_view direct_marker{"d:"};
constexpr std::string_view window_marker{"w:"};
constexpr std::size_t token_length = 32;  // hex digits

// How long the program in the window waits for the answer to its report:
// the opener answers at once, so only a marker that names some other
// socket ever waits this long.
constexpr int answer_timeout_ms = 5000;
// How long the opener waits for a token once a connection is there.
constexpr int token_timeout_ms = 2000;
// How often the opener looks at whether the terminal program has ended
// while no report has come, where the system cannot tell it at once.
constexpr int poll_interval_ms = 100;
// A Debian alternative of unknown target that ended with success before any
// report may have handed the window to a server of its own (the terminal
// programs that keep one process per user do so when one already runs): the
// window then comes up a little later.  Such a program ends with success
// only once it has handed the command over, so the window is almost sure to
// come; a wait too short for a loaded machine would start the program a
// second time, directly, while it also runs in the late window.  Only an
// alternative that succeeds without ever opening a window waits this long.
constexpr std::chrono::seconds late_window_grace{20};

constexpr unsigned default_notice_lifetime = 60;
unsigned notice_lifetime = default_notice_lifetime;
std::chrono::milliseconds window_grace = late_window_grace;
// How long a terminal program that ended without a report may keep the
// caller waiting before the wait is said.
constexpr std::chrono::seconds silent_wait{1};

// ---------------------------------------------------------------------------
// The marker, as the program image found it at its start.  Written once,
// before main, by read_marker_at_start; plain bytes, so that no C++
// initialisation order matters.  A fork copies them with the rest of the
// memory.
// ---------------------------------------------------------------------------

constexpr std::size_t marker_capacity = 160;  // far more than a real marker
char marker_at_start[marker_capacity] = {};
// Set when the marker named the very process that started this image: the
// direct start.  The image and every child forked from it are then the
// program started again, never to be started once more.
bool started_directly = false;

[[gnu::constructor]] void read_marker_at_start() {
    const char *value = std::getenv(marker_name);
    if (value == nullptr) return;
    const std::string_view marker{value};
    if (marker.size() < marker_capacity) {
        std::memcpy(marker_at_start, marker.data(), marker.size());
        char own[32];
        std::snprintf(own, sizeof own, "d:%ld", static_cast<long>(::getpid()));
        started_directly = marker == own;
    }
    ::unsetenv(marker_name);  // no program started later inherits it
}

// ---------------------------------------------------------------------------
// Folders, programs and environments.
//
// Plain POSIX calls rather than std::filesystem: its mere presence links the
// C++ runtime's locale and stream machinery into every program, whose
// initialisers would then run at each start.
// ---------------------------------------------------------------------------

// The temporary folder: TMPDIR when it names one, else /tmp.
std::string temp_folder() {
    const char *dir = std::getenv("TMPDIR");
    struct stat st {};
    if (dir != nullptr && *dir == '/' && ::stat(dir, &st) == 0 && S_ISDIR(st.st_mode)) return dir;
    return "/tmp";
}

// A path that a system call fills into a buffer of a given size, read
// again with more room while the buffer may have cut it.
template <typename Fill>
std::optional<std::string> read_path(Fill fill) {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = fill(path.data(), path.size());
        if (n < 0) return std::nullopt;
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// The search path as the caller's PATH gives it, but only its absolute
// folders: an empty entry or a relative one names the current folder, where
// anyone may have left a program of the name looked for.  Without PATH, or
// with an empty one, the system's default path.
std::optional<std::string> find_program(std::string_view name) {
    const char *env = std::getenv("PATH");
    std::string path;
    if (env != nullptr && *env != '\0') {
        path = env;
    } else {
        const std::size_t n = ::confstr(_CS_PATH, nullptr, 0);
        path.resize(n);
        if (n == 0 || ::confstr(_CS_PATH, path.data(), n) == 0) path = "/bin:/usr/bin";
        path.resize(std::strlen(path.c_str()));
    }
    std::string_view rest = path;
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        if (!folder.starts_with('/')) continue;
        std::string candidate{folder};
        candidate += '/';
        candidate += name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

// The environment of a program started from here: this one's, without any
// relaunch marker, with the given marker entry when there is one.
std::vector<std::string> environment_with(std::string_view marker) {
    std::vector<std::string> env;
    for (char **e = environ; e != nullptr && *e != nullptr; ++e)
        if (!std::string_view{*e}.starts_with(marker_prefix)) env.emplace_back(*e);
    if (!marker.empty()) env.push_back(std::string{marker_prefix} + std::string{marker});
    return env;
}

// A null-terminated vector of pointers into strings that outlive its use.
std::vector<char *> pointers(std::vector<std::string> &texts) {
    std::vector<char *> out;
    out.reserve(texts.size() + 1);
    for (auto &t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

// Starts a program from the root folder, so that nothing it looks up
// through a relative entry of the search path comes from the caller's
// current folder.  The window's command changes to the program's folder
// by itself.  -1 when it cannot be started.
pid_t spawn(const std::string &path, std::vector<std::string> args, std::vector<std::string> env) {
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) return -1;
    ::posix_spawn_file_actions_addchdir_np(&actions, "/");
    auto argv = pointers(args);
    auto envp = pointers(env);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

// Waits for a child's end; its wait status.  A caller that lets the system
// reap its children (SIGCHLD ignored) leaves nothing to wait for: that
// counts as a plain end.
int wait_child(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 0;
    }
    return status;
}

// ---------------------------------------------------------------------------
// Signals while a terminal program is ours to wait for.
// ---------------------------------------------------------------------------

volatile sig_atomic_t forward_to = 0;
volatile sig_atomic_t caught_signal = 0;

void forward_signal(int sig) {
    caught_signal = sig;
    if (forward_to > 0) ::kill(static_cast<pid_t>(forward_to), sig);
}

// Before the relaunch the process would have been the terminal program:
// a signal that ends it (Ctrl-C in the terminal it was started from, a
// launcher that ends it) goes to the terminal program, and the process then
// ends the same way.  Signals the caller ignores stay ignored.
class signal_forwarding {
public:
    signal_forwarding() {
        for (std::size_t i = 0; i < signals.size(); ++i) {
            struct sigaction now {};
            ::sigaction(signals[i], nullptr, &saved_[i]);
            if (saved_[i].sa_handler == SIG_IGN) continue;
            now.sa_handler = forward_signal;
            ::sigemptyset(&now.sa_mask);
            ::sigaction(signals[i], &now, nullptr);
        }
    }
    ~signal_forwarding() {
        forward_to = 0;
        for (std::size_t i = 0; i < signals.size(); ++i) ::sigaction(signals[i], &saved_[i], nullptr);
    }
    signal_forwarding(const signal_forwarding &) = delete;
    signal_forwarding &operator=(const signal_forwarding &) = delete;

private:
    static constexpr std::array<int, 4> signals{SIGHUP, SIGINT, SIGQUIT, SIGTERM};
    std::array<struct sigaction, 4> saved_{};
};

[[noreturn]] void end_by_signal(int sig) {
    ::signal(sig, SIG_DFL);
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

// Ends the process as the terminal program ended, as though it had been
// that program.  Exit handlers do not run: the caller's work before the
// relaunch belongs to the program started again.
[[noreturn]] void end_like(int status) {
    if (caught_signal != 0) end_by_signal(caught_signal);
    if (WIFSIGNALED(status)) end_by_signal(WTERMSIG(status));
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

// ---------------------------------------------------------------------------
// The report from the window.
// ---------------------------------------------------------------------------

// From the system's random source: a marker that another process could
// guess would let it pass for the program in the window.
std::string random_token() {
    std::array<unsigned char, token_length / 2> bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    static constexpr std::string_view digits{"0123456789abcdef"};
    std::string token;
    for (const unsigned char b : bytes) {
        token += digits[b >> 4];
        token += digits[b & 0xF];
    }
    return token;
}

// The address of `name` in the abstract namespace (a leading NUL byte, then
// the name, no terminator), with its exact length; 0 when it does not fit.
socklen_t fill_address(sockaddr_un &address, std::string_view name) {
    address = {};
    address.sun_family = AF_UNIX;
    if (name.empty() || name.size() + 1 > sizeof address.sun_path) return 0;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

// Whether the process at the other end of a connected socket is of this
// process's user.
bool peer_is_own_user(int fd) {
    struct ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
}

// Reads up to a line feed, at most limit bytes, waiting at most timeout_ms
// in all.  The line without its line feed, or nothing.
std::optional<std::string> read_line(int fd, std::size_t limit, int timeout_ms) {
    std::string line;
    const auto deadline = steady::now() + std::chrono::milliseconds{timeout_ms};
    while (line.size() <= limit) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady::now()).count();
        if (left <= 0) return std::nullopt;
        struct pollfd p {
            fd, POLLIN, 0
        };
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return std::nullopt;
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        if (c == '\n') return line;
        line += c;
    }
    return std::nullopt;
}

bool send_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The opener's side: a listening socket under a random abstract name.
class ready_channel {
public:
    ready_channel() = default;
    ready_channel(const ready_channel &) = delete;
    ready_channel &operator=(const ready_channel &) = delete;
    ~ready_channel() { close(); }

    bool open() {
        // A name already taken (by chance, or by someone who saw it coming)
        // is never shared: another one is drawn.
        for (int attempt = 0; attempt < 8; ++attempt) {
            name_ = "talvorne-relance-" + random_token();
            if (listen_here()) {
                token_ = random_token();
                return true;
            }
            close();
        }
        return false;
    }

    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    int fd() const { return fd_; }
    std::string marker() const { return std::string{window_marker} + token_ + ":" + name_; }

    // Takes the connections waiting, and answers the one that brings the
    // token: its descriptor, or -1 when none did.
    int take_report() {
        for (;;) {
            const int conn = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (conn < 0) {
                if (errno == EINTR) continue;
                return -1;  // none waiting (the socket does not block)
            }
            if (peer_is_own_user(conn)) {
                const auto line = read_line(conn, token_length, token_timeout_ms);
                if (line && *line == token_ && send_all(conn, "ok " + token_ + "\n")) return conn;
            }
            ::close(conn);
        }
    }

private:
    bool listen_here() {
        sockaddr_un address{};
        const socklen_t size = fill_address(address, name_);
        if (size == 0) return false;
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd_ < 0) return false;
        return ::bind(fd_, reinterpret_cast<const sockaddr *>(&address), size) == 0 && ::listen(fd_, 8) == 0;
    }

    std::string name_, token_;
    int fd_ = -1;
};

// The window program's side: reports to the opener named by the marker.
// The connection stays open until this process ends (it is closed on exec,
// so that programs started later do not hold it): its end tells the opener
// that the program has ended.  True when the opener answered.
bool report_window_start(std::string_view token, std::string_view name) {
    if (token.size() != token_length) return false;
    sockaddr_un address{};
    const socklen_t size = fill_address(address, name);
    if (size == 0) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    int r = 0;
    do r = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), size);
    while (r < 0 && errno == EINTR);
    // The token goes only to an opener of this user.
    if (r != 0 || !peer_is_own_user(fd) || !send_all(fd, std::string{token} + "\n")) {
        ::close(fd);
        return false;
    }
    const auto answer = read_line(fd, token_length + 3, answer_timeout_ms);
    // Kept open whatever the answer: an opener slower than the timeout
    // still sees the report and waits for this program instead of starting
    // it a second time.
    return answer && *answer == "ok " + std::string{token};
}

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
            grace_end = *grace_start + window_grace;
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

// ---------------------------------------------------------------------------
// The notice's removal.
// ---------------------------------------------------------------------------

// Starts a process of its own (in a session of its own, holding none of
// the caller's descriptors, so that a pipe reading the program's output
// sees its end when the program ends) that removes the file notice_lifetime
// seconds after the returned descriptor is closed, by the caller or by the
// end of the caller, killed or not.  It goes earlier when the file is gone.
// -1 when it cannot be started.
int start_remover(const std::string &path) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    const char *file = path.c_str();
    const unsigned lifetime = notice_lifetime;
    // No signal reaches the new process before it has a session of its own:
    // a Ctrl-C meant for the program would otherwise end it too, before it
    // could take charge of the file, and the program's own handlers must
    // never run in it.
    sigset_t all, previous;
    ::sigfillset(&all);
    ::sigprocmask(SIG_SETMASK, &all, &previous);
    const pid_t child = ::fork();
    if (child < 0) {
        ::sigprocmask(SIG_SETMASK, &previous, nullptr);
        ::close(fds[0]);
        ::close(fds[1]);
        return -1;
    }
    if (child == 0) {
        // Only calls that are safe after fork from here on.
        ::close(fds[1]);
        ::setsid();
        if (::fork() != 0) ::_exit(0);
        for (int sig = 1; sig < NSIG; ++sig) {
            struct sigaction now {};
            if (::sigaction(sig, nullptr, &now) == 0 && now.sa_handler != SIG_IGN && now.sa_handler != SIG_DFL) {
                now.sa_handler = SIG_DFL;
                now.sa_flags = 0;
                ::sigaction(sig, &now, nullptr);
            }
        }
        ::sigprocmask(SIG_SETMASK, &previous, nullptr);
        ::dup2(fds[0], 0);
        const int null_fd = ::open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            ::dup2(null_fd, 1);
            ::dup2(null_fd, 2);
        }
        ::close_range(3, ~0U, 0);
        // The caller's folder must not stay busy (a removable disk that
        // could not be unmounted) for the minute this process waits: the
        // file's path is absolute.
        if (::chdir("/") != 0) ::_exit(0);
        char byte = 0;
        for (;;) {
            const ssize_t n = ::read(0, &byte, 1);
            if (n == 0 || (n < 0 && errno != EINTR)) break;
        }
        for (unsigned left = lifetime; left > 0; --left) {
            if (::access(file, F_OK) != 0) ::_exit(0);
            unsigned rest = 1;
            while (rest > 0) rest = ::sleep(rest);
        }
        ::unlink(file);
        ::_exit(0);
    }
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    ::close(fds[0]);
    (void)wait_child(child);
    return fds[1];
}

}  // namespace

void set_notice_lifetime(unsigned seconds) noexcept {
    notice_lifetime = seconds == 0 ? default_notice_lifetime : seconds;
}

void set_late_window_grace(unsigned seconds) noexcept {
    window_grace = seconds == 0 ? std::chrono::milliseconds{late_window_grace} : std::chrono::seconds{seconds};
}

bool relaunch_supported() { return true; }

bool take_relaunch_marker() {
    if (started_directly) return true;
    const std::string marker{marker_at_start};
    marker_at_start[0] = '\0';  // reported once per image (a fork reports on its own)
    if (marker.starts_with(window_marker)) {
        const std::string_view rest = std::string_view{marker}.substr(window_marker.size());
        const auto colon = rest.find(':');
        if (colon == std::string_view::npos) return false;
        return report_window_start(rest.substr(0, colon), rest.substr(colon + 1));
    }
    return false;
}

bool output_is_terminal() { return ::isatty(STDOUT_FILENO) != 0; }

bool graphical_display() {
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char *v = std::getenv(name); v != nullptr && *v != '\0') return true;
    return false;
}

std::string desktop_name() {
    const char *v = std::getenv("XDG_CURRENT_DESKTOP");
    return v != nullptr ? v : "";
}

std::optional<std::string> current_folder() {
    return read_path([](char *buf, std::size_t size) -> ssize_t {
        if (::getcwd(buf, size) != nullptr) return static_cast<ssize_t>(std::strlen(buf));
        return errno == ERANGE ? static_cast<ssize_t>(size) : -1;  // ERANGE: more room
    });
}

std::optional<std::string> own_executable() {
    return read_path([](char *buf, std::size_t size) { return ::readlink("/proc/self/exe", buf, size); });
}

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
        attempt.any_started = true;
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

void show_notice(std::string_view text) {
    std::string path = temp_folder() + "/talvorne-avis-XXXXXX.txt";
    const int fd = ::mkstemps(path.data(), 4);
    if (fd < 0) return;
    const int remover = start_remover(path);
    std::string_view left = text;
    while (!left.empty()) {
        const ssize_t n = ::write(fd, left.data(), left.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        left.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(fd);

    pid_t opener = -1;
    if (left.empty()) {
        if (const auto program = find_program("xdg-open")) {
            std::fflush(nullptr);  // the opener shares this process's output
            opener = spawn(*program, {"xdg-open", path}, environment_with(""));
        }
    }
    if (opener >= 0) (void)wait_child(opener);
    // Nobody will read a file that no opener was given, and without a
    // remover nobody would remove it later.
    if (opener < 0 || remover < 0) ::unlink(path.c_str());
    if (remover >= 0) ::close(remover);
}

void start_directly(const launch_plan &plan) {
    if (plan.direct_args.empty()) return;
    std::vector<std::string> args = plan.direct_args;
    auto env = environment_with(std::string{direct_marker} + std::to_string(::getpid()));
    auto argv = pointers(args);
    auto envp = pointers(env);
    ::execve(args[0].c_str(), argv.data(), envp.data());
}

}  // namespace toolkit::detail
