// SPDX-License-Identifier: MIT
// The notice shown to a user who sees no terminal (show_notice, declared
// in relaunch_platform.hpp): a file of its own handed to the desktop's file
// opener, and a process of its own that removes it later.

#include "detail/relaunch/relaunch_platform.hpp"
#include "detail/relaunch/relaunch_delays.hpp"
#include "detail/relaunch/relaunch_posix.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace toolkit::detail {

using namespace relaunch;

namespace {

// Starts a process of its own (in a session of its own, holding none of
// the caller's descriptors, so that a pipe reading the program's output
// sees its end when the program ends) that removes the file notice_lifetime()
// seconds after the returned descriptor is closed, by the caller or by the
// end of the caller, killed or not.  It goes earlier when the file is gone.
// -1 when it cannot be started.
int start_remover(const std::string &path) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    const char *file = path.c_str();
    const unsigned lifetime = notice_lifetime();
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

}  // namespace toolkit::detail
