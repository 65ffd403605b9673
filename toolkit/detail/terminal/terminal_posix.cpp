// SPDX-License-Identifier: MIT
// The terminal guard on POSIX systems (declared in terminal_guard.hpp): the
// foreground check, the signal path and the count of bytes waiting.
//
// Every signal whose default action ends the process gives the settings
// back and then ends it with that same signal; SIGTSTP, SIGTTIN and SIGTTOU
// give them back and then stop it; SIGCONT puts the raw settings back when a
// read is waiting.

#include "detail/terminal/terminal_guard.hpp"

#include <cerrno>
#include <cstdio>

#include <signal.h>
#include <sys/ioctl.h>

namespace toolkit::detail::terminal {

// Whether this process may change the terminal's settings now.  A process
// outside the terminal's foreground (a job put in the background) must not:
// the settings are those of the job in front, and from a signal handler,
// with the signals blocked, the change would even go through.  A terminal
// that is not the controlling one has no foreground to respect.
bool owns_terminal() noexcept {
    const pid_t front = tcgetpgrp(0);
    return front < 0 || front == getpgrp();
}

// For the signal path and the exit handler: async-signal-safe, idempotent.
void give_back_settings() noexcept {
    if (raw_applied != 0 && owns_terminal()) {
        tcsetattr(0, TCSANOW, &configuration_initiale);
        raw_applied = 0;
    }
}

namespace {

// Every signal whose default action ends the process (the real-time ones
// are added at run time).  SIGKILL cannot be caught: after it the terminal
// stays as it was left.
constexpr int ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

// After a stop: a read that waits wants the raw settings again.
void take_raw_again() noexcept {
    if (raw_held != 0 && owns_terminal()) {
        raw_applied = 1;
        tcsetattr(0, TCSANOW, &configuration_brute);
    }
}

// The job control signals whose default action stops the process.
constexpr int stopping_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

void set_handler(int sig, void (*handler)(int)) noexcept {
    struct sigaction sa {};
    sa.sa_handler = handler;
    // Nothing else runs in the middle of a switch of the settings.
    sigfillset(&sa.sa_mask);
    // A read that waits when the process is stopped and continued goes on
    // waiting.
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

// The default action of `sig`, now: it is unblocked while the handler
// runs, so it takes effect inside raise.  For a stop, raise returns once the
// process is continued; in an orphaned process group the system discards
// the stop and raise returns at once.
void default_action_now(int sig) noexcept {
    set_handler(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
}

void restore_and_die(int sig) {
    give_back_settings();
    raw_held = 0;
    default_action_now(sig);
}

void restore_and_stop(int sig) {
    const int saved_errno = errno;
    give_back_settings();
    default_action_now(sig);
    // Continued (or never stopped): the read, if one waits, wants raw again.
    set_handler(sig, restore_and_stop);
    take_raw_again();
    errno = saved_errno;
}

// Also after a stop this process could not intercept (SIGSTOP), and after
// a shell has put its own settings back while the job was stopped.
void raw_again_on_continue(int) {
    const int saved_errno = errno;
    take_raw_again();
    errno = saved_errno;
}

// Takes `sig` over only when the program has left it to its default
// action: a handler of its own, or an ignored signal, stays as it is.
void take_over(int sig, void (*handler)(int)) noexcept {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0) return;
    if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) return;
    set_handler(sig, handler);
}

}  // namespace

void install_signal_path() {
    for (const int sig : ending_signals) take_over(sig, restore_and_die);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) take_over(sig, restore_and_die);
#endif
    for (const int sig : stopping_signals) take_over(sig, restore_and_stop);
    take_over(SIGCONT, raw_again_on_continue);
}

// Bytes of standard input that the C library has read and not yet handed
// out.  Only where its stream's read buffer can be looked at (glibc); 0
// elsewhere, where the count of waiting bytes below is then a little off
// after a paste, never worse than before.
std::size_t stdio_read_ahead() noexcept {
#if defined(__GLIBC__)
    return static_cast<std::size_t>(stdin->_IO_read_end - stdin->_IO_read_ptr);
#else
    return 0;
#endif
}

// Bytes already waiting on a terminal when the entry made it raw: those
// arrived while it had its ordinary settings (typed at a pause, or while
// the program was busy between two entries), and the terminal then made a
// line feed of each Enter.  Counted once the raw settings are in force, so
// that none typed later can be among them.  0 when nothing can tell.
std::size_t waiting_on_terminal() noexcept {
    int queued = 0;
    if (::ioctl(0, FIONREAD, &queued) != 0 || queued < 0) queued = 0;
    return stdio_read_ahead() + static_cast<std::size_t>(queued);
}

}  // namespace toolkit::detail::terminal
