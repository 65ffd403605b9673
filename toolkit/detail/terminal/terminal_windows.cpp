// SPDX-License-Identifier: MIT
// The terminal guard on Windows (declared in terminal_guard.hpp): no job
// control, so the process always owns its console; the few signals of the
// runtime that end a console program give the settings back first.

#include "detail/terminal/terminal_guard.hpp"

#include <csignal>

namespace toolkit::detail::terminal {

// No job control: nothing puts the program in the background.
bool owns_terminal() noexcept { return true; }

// For the signal path and the exit handler: async-signal-safe, idempotent.
void give_back_settings() noexcept {
    if (raw_applied != 0 && owns_terminal()) {
        tcsetattr(0, TCSANOW, &configuration_initiale);
        raw_applied = 0;
    }
}

namespace {

// The few signals of the Windows runtime that end a console program.  No
// job control there: nothing stops a program or continues it.
void restore_and_die(int sig) {
    give_back_settings();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

void install_signal_path() {
    static constexpr int signals[] = {
        SIGTERM,
        SIGINT,
        SIGABRT,
#ifdef SIGBREAK
        SIGBREAK,
#endif
    };
    for (const int sig : signals) {
        const auto previous = std::signal(sig, restore_and_die);
        if (previous != SIG_DFL && previous != SIG_ERR) std::signal(sig, previous);
    }
}

// The console tells nothing of keys typed before the entry began.
std::size_t waiting_on_terminal() noexcept { return 0; }

}  // namespace toolkit::detail::terminal
