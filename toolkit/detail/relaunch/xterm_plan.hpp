// SPDX-License-Identifier: MIT
// What startxterm hands to xterm, to the desktop's other terminal programs
// and to the program when it is started again directly, worked out without
// touching the process: the colour names, the program's folder and name,
// the shell command text run in the window and the argument vectors.  The
// relaunch platform piece starts what this gives; the tests read it.  Not
// part of the installed interface.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit::detail {

// First argument that asks for a new window even in a terminal.  Matched
// byte for byte, never passed on.
inline constexpr std::string_view relaunch_keyword{"swxterm"};

// Capacities, terminator included, of the texts of a relaunch.  Colour
// names and the window title are cut to fit; a pass-through text, folder,
// program path or command text past its capacity makes the relaunch refused.
inline constexpr std::size_t colour_name_size = 100;
inline constexpr std::size_t window_title_size = 255;
inline constexpr std::size_t pass_through_size = 2048;
inline constexpr std::size_t path_size = 4096;  // folder, program path, command text

// What a terminal window runs: the command text read by /bin/sh, named by
// its absolute path.  Handed over as separate words, so that no terminal
// program tries the command text as a program path (a file of that name in
// the current folder would run) or gives it to the user's login shell
// (csh and tcsh read '!' as history even inside single quotes).  -e stops
// the shell when cd fails, before "./name" could name a file of whatever
// folder the terminal started in.
inline constexpr std::string_view window_shell{"/bin/sh"};
inline constexpr std::string_view window_shell_options{"-ec"};

struct colour_pair {
    std::string background;
    std::string foreground;
};

// "F0" style two-character codes go through the colour code table; any other
// length is "background:foreground", split at the first ':'.  A colour that
// neither form gives is xterm's own default, named XtDefaultBackground or
// XtDefaultForeground.
colour_pair colour_names(std::string_view code);

// The "#rrggbb" form of a colour name of the colour code table (or of a
// colour already written so), for terminal programs that know no names.
std::optional<std::string> colour_hex(std::string_view name);

// The program's arguments, argv[0] included, from argc and argv: stops at
// argc or at the first null entry, whichever comes first.
std::vector<std::string_view> argument_list(int argc, const char *const argv[]);

// True when the first argument (after the program path) is the keyword.
bool has_keyword(std::span<const std::string_view> args);

// Where the program lies.  name is the last '/' and what follows it, so that
// "." + name runs the program from inside folder; folder + name is its full
// path.  folder is empty for a program in the root folder.
struct program_location {
    std::string folder;
    std::string name;
};

// From the target of /proc/self/exe, the path the program was started by
// (argv[0]) and the current folder, any of which may be unknown.  The
// executable's real location comes first: argv[0] is whatever the caller
// chose to put there, so an absolute argv[0] naming another program must not
// be what the window runs.  Only when the real location is unknown, an
// absolute argv[0] is taken as it is and "./prog" in the current folder.
// Empty when nothing tells.
std::optional<program_location> locate_program(std::string_view path, const std::optional<std::string> &cwd,
                                               const std::optional<std::string> &exe);

// One argument as a word of /bin/sh.  Ordinary arguments (ASCII letters,
// digits and -_./:=,+) stand as they are; anything else is put in single
// quotes, each ' written outside them as \', so that the shell expands,
// splits or runs no part of it, whatever its bytes.
std::string shell_word(std::string_view arg);

// A folder or program path in the command text: in double quotes as long as
// none of the bytes that a shell reads inside double quotes is there,
// otherwise quoted like shell_word.
std::string shell_path(std::string_view path);

// The command text run in the window: "cd \"%s\"; \".%s\" %s" with the
// folder, the name and the pass-through arguments, each quoted only where
// needed.  A program in the root folder changes to "/", not to the empty
// folder, which would leave the shell where the terminal started.
std::string command_text(const program_location &where, std::span<const std::string> args);

enum class plan_status {
    ready,       // every text and argument vector is set
    no_program,  // the program's location could not be found
    too_long,    // a text past its capacity
};

struct launch_request {
    std::span<const std::string_view> argv;  // argv[0..argc)
    std::string_view title;                  // Latin-1
    std::string_view colours;
    std::optional<std::string> cwd;  // current folder, when readable
    std::optional<std::string> exe;  // target of /proc/self/exe, when readable
};

struct launch_plan {
    plan_status status = plan_status::no_program;
    std::string title;    // converted for the window (UTF-8)
    colour_pair colours;  // as xterm names them
    std::string command;  // the command text
    // "xterm" "-sb" "-rightbar" "-T" title "-bg" bg "-fg" fg "-e" "/bin/sh" "-ec" command.
    std::vector<std::string> xterm_args;
    // The full path, then each pass-through argument as it was given.
    std::vector<std::string> direct_args;
};

launch_plan plan_launch(const launch_request &request);

// ---------------------------------------------------------------------------
// Terminal programs, tried one after the other until a window comes up.
// ---------------------------------------------------------------------------

enum class terminal_kind {
    xterm,
    debian_alternative,  // x-terminal-emulator: -T title -e command...
    gnome,               // gnome-terminal
    konsole,             // KDE
    xfce,                // xfce4-terminal
    lxqt,                // qterminal
    kitty,
    alacritty,
    foot,
};

struct terminal_program {
    terminal_kind kind;
    std::string_view file;     // looked up on the search path
    std::string_view desktop;  // the desktop it comes with, as XDG_CURRENT_DESKTOP names it
    // Stays until the program in its window has ended.  Every program of
    // the table is told to (some would hand the window to a server of
    // theirs and return at once); a Debian alternative of unknown target may
    // not, and gets some time after it ended for the window to show up.
    bool stays;
};

// In the order they are tried: xterm, the Debian alternative, then the
// terminal of the user's desktop (XDG_CURRENT_DESKTOP, a list split at ':',
// compared without case), then the others in table order.
std::vector<terminal_program> terminal_order(std::string_view desktop);

// The terminal program that a file name stands for, when it is one of the
// table (a ".wrapper" suffix, as Debian names its scripts that translate
// xterm's options, is dropped; lxterm, uxterm and koi8rxterm start xterm).
// Used for the target of the Debian alternative, so that the program behind
// it gets its own spelling of the options, staying in the foreground
// included.
std::optional<terminal_program> terminal_named(std::string_view file_name);

// The arguments after the program's own name that start the plan's command
// in kind's window, with the title and, where the program has options for
// them, the colours.
std::vector<std::string> terminal_arguments(terminal_kind kind, const launch_plan &plan);

}  // namespace toolkit::detail
