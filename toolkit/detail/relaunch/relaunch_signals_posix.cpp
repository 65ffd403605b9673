// SPDX-License-Identifier: MIT
// Signals while a terminal program is ours to wait for (declared in
// relaunch_posix.hpp): passed on to it, and this process then ends as it
// did.

#include "detail/relaunch/relaunch_posix.hpp"

#include <sys/wait.h>
#include <unistd.h>

namespace toolkit::detail::relaunch {

volatile sig_atomic_t forward_to = 0;
volatile sig_atomic_t caught_signal = 0;

namespace {

void forward_signal(int sig) {
    caught_signal = sig;
    if (forward_to > 0) ::kill(static_cast<pid_t>(forward_to), sig);
}

}  // namespace

signal_forwarding::signal_forwarding() {
    for (std::size_t i = 0; i < signals.size(); ++i) {
        struct sigaction now {};
        ::sigaction(signals[i], nullptr, &saved_[i]);
        if (saved_[i].sa_handler == SIG_IGN) continue;
        now.sa_handler = forward_signal;
        ::sigemptyset(&now.sa_mask);
        ::sigaction(signals[i], &now, nullptr);
    }
}

signal_forwarding::~signal_forwarding() {
    forward_to = 0;
    for (std::size_t i = 0; i < signals.size(); ++i) ::sigaction(signals[i], &saved_[i], nullptr);
}

[[noreturn]] void end_by_signal(int sig) {
    ::signal(sig, SIG_DFL);
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

// Exit handlers do not run: the caller's work before the
// relaunch belongs to the program started again.
[[noreturn]] void end_like(int status) {
    if (caught_signal != 0) end_by_signal(caught_signal);
    if (WIFSIGNALED(status)) end_by_signal(WTERMSIG(status));
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

}  // namespace toolkit::detail::relaunch
