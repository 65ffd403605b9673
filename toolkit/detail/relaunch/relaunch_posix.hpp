// SPDX-License-Identifier: MIT
// The pieces of the relaunch's process steps on POSIX systems, each in a
// file of its own, shared among them (the steps themselves are declared in
// relaunch_platform.hpp):
//   relaunch_posix.cpp              what the process finds about itself, the
//                                   marker's report, the direct start
//   relaunch_environment_posix.cpp  the marker read at the image's start,
//                                   the environment of a program started
//   relaunch_search_posix.cpp       the temporary folder, the search path
//   relaunch_spawn_posix.cpp        starting a program, waiting for it
//   relaunch_signals_posix.cpp      signals passed on to the terminal program
//   relaunch_handshake_posix.cpp    the socket over which the window reports
//   relaunch_window_posix.cpp       trying the terminal programs in turn
//   relaunch_notice_posix.cpp       the notice file and its remover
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
//
// Plain POSIX calls rather than std::filesystem throughout: its mere
// presence links the C++ runtime's locale and stream machinery into every
// program, whose initialisers would then run at each start.
// Not part of the installed interface.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit::detail::relaunch {

inline constexpr std::string_view marker_prefix{"TOOLKIT_RELANCE="};
inline constexpr std::string_view direct_marker{"d:"};
inline constexpr std::string_view window_marker{"w:"};
inline constexpr std::size_t token_length = 32;  // hex digits

// ---------------------------------------------------------------------------
// The marker and the environments (relaunch_environment_posix.cpp).
// ---------------------------------------------------------------------------

// True when the marker named the very process that started this image: the
// direct start.  The image and every child forked from it are then the
// program started again, never to be started once more.
bool started_directly() noexcept;

// The marker as the image found it at its start, once: later calls (in
// this image; a fork calls on its own) give the empty text.
std::string take_marker_at_start();

// The environment of a program started from here: this one's, without any
// relaunch marker, with the given marker entry when there is one.
std::vector<std::string> environment_with(std::string_view marker);

// ---------------------------------------------------------------------------
// Folders and the search path (relaunch_search_posix.cpp).
// ---------------------------------------------------------------------------

// The temporary folder: TMPDIR when it names one, else /tmp.
std::string temp_folder();

// The search path as the caller's PATH gives it, but only its absolute
// folders: an empty entry or a relative one names the current folder, where
// anyone may have left a program of the name looked for.  Without PATH, or
// with an empty one, the system's default path.
std::optional<std::string> find_program(std::string_view name);

// ---------------------------------------------------------------------------
// Starting programs and waiting for them (relaunch_spawn_posix.cpp).
// ---------------------------------------------------------------------------

// A null-terminated vector of pointers into strings that outlive its use.
std::vector<char *> pointers(std::vector<std::string> &texts);

// Starts a program from the root folder; -1 when it cannot be started.
pid_t spawn(const std::string &path, std::vector<std::string> args, std::vector<std::string> env);

// Waits for a child's end; its wait status.
int wait_child(pid_t pid);

// ---------------------------------------------------------------------------
// Signals while a terminal program is ours to wait for
// (relaunch_signals_posix.cpp).
// ---------------------------------------------------------------------------

// The terminal program that signals go to (0: none), and the signal that
// came while it was waited for (0: none).
extern volatile sig_atomic_t forward_to;
extern volatile sig_atomic_t caught_signal;

// Before the relaunch the process would have been the terminal program:
// a signal that ends it (Ctrl-C in the terminal it was started from, a
// launcher that ends it) goes to the terminal program, and the process then
// ends the same way.  Signals the caller ignores stay ignored.
class signal_forwarding {
public:
    signal_forwarding();
    ~signal_forwarding();
    signal_forwarding(const signal_forwarding &) = delete;
    signal_forwarding &operator=(const signal_forwarding &) = delete;

private:
    static constexpr std::array<int, 4> signals{SIGHUP, SIGINT, SIGQUIT, SIGTERM};
    std::array<struct sigaction, 4> saved_{};
};

[[noreturn]] void end_by_signal(int sig);

// Ends the process as the terminal program ended, as though it had been
// that program.
[[noreturn]] void end_like(int status);

// ---------------------------------------------------------------------------
// The report from the window (relaunch_handshake_posix.cpp).
// ---------------------------------------------------------------------------

// The opener's side: a listening socket under a random abstract name.
class ready_channel {
public:
    ready_channel() = default;
    ready_channel(const ready_channel &) = delete;
    ready_channel &operator=(const ready_channel &) = delete;
    ~ready_channel() { close(); }

    bool open();
    void close();

    int fd() const { return fd_; }
    std::string marker() const { return std::string{window_marker} + token_ + ":" + name_; }

    // Takes the connections waiting, and answers the one that brings the
    // token: its descriptor, or -1 when none did.
    int take_report();

private:
    bool listen_here();

    std::string name_, token_;
    int fd_ = -1;
};

// The window program's side: reports to the opener named by the marker.
// True when the opener answered.
bool report_window_start(std::string_view token, std::string_view name);

}  // namespace toolkit::detail::relaunch
