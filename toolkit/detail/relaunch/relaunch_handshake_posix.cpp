// SPDX-License-Identifier: MIT
// The socket over which the program in the window tells the opener that
// it came up (declared in relaunch_posix.hpp): a random abstract name, a
// random token, and only processes of this user on either side.

#include "detail/relaunch/relaunch_posix.hpp"

#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace toolkit::detail::relaunch {

namespace {

using steady = std::chrono::steady_clock;

// How long the program in the window waits for the answer to its report:
// the opener answers at once, so only a marker that names some other
// socket ever waits this long.
constexpr int answer_timeout_ms = 5000;
// How long the opener waits for a token once a connection is there.
constexpr int token_timeout_ms = 2000;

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

}  // namespace

bool ready_channel::open() {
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

void ready_channel::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int ready_channel::take_report() {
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

bool ready_channel::listen_here() {
    sockaddr_un address{};
    const socklen_t size = fill_address(address, name_);
    if (size == 0) return false;
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) return false;
    return ::bind(fd_, reinterpret_cast<const sockaddr *>(&address), size) == 0 && ::listen(fd_, 8) == 0;
}

// The connection stays open until this process ends (it is closed on exec,
// so that programs started later do not hold it): its end tells the opener
// that the program has ended.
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

}  // namespace toolkit::detail::relaunch
