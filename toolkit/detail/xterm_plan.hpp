// What startxterm hands to xterm, and to the program when it is started
// again directly, worked out without touching the process: the colour
// names, the program's folder and name, the shell command text run in the
// window and both argument vectors.  startxterm execs what this gives; the
// tests read it.  Not part of the installed interface.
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

struct colour_pair {
    std::string background;
    std::string foreground;
};

// "F0" style two-character codes go through the colour code table; any other
// length is "background:foreground", split at the first ':'.
colour_pair colour_names(std::string_view code);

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

// From the path the program was started by (argv[0]), the current folder and
// the target of /proc/self/exe, either of which may be unknown.  An absolute
// path is taken as it is and "./prog" is taken in the current folder; any
// other path (no '/' at all, found through the search path, or a path
// through subfolders) and a current folder that cannot be read fall back on
// the executable's real location.  Empty when nothing tells.
std::optional<program_location> locate_program(std::string_view path,
                                               const std::optional<std::string> &cwd,
                                               const std::optional<std::string> &exe);

// One argument as a word of the window's shell, which is the user's login
// shell (sh, bash, zsh, fish or csh alike).  Ordinary arguments (ASCII
// letters, digits and -_./:=,+) stand as they are; anything else is put in
// single quotes, with each ' and \ written outside the quotes as \' and \\,
// so that no shell expands, splits or runs any part of it.
std::string shell_word(std::string_view arg);

// A folder or program path in the command text: in double quotes as long as
// none of the bytes the shells read inside double quotes is there, otherwise
// quoted like shell_word.
std::string shell_path(std::string_view path);

// The command text run in the window: "cd \"%s\"; \".%s\" %s" with the
// folder, the name and the pass-through arguments, each quoted only where
// needed.  A program in the root folder changes to "/", not to the empty
// folder, which would leave the shell where xterm started.
std::string command_text(const program_location &where, std::span<const std::string> args);

enum class plan_status {
    ready,       // both argument vectors are set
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
    // "xterm" "-sb" "-rightbar" "-T" title "-bg" bg "-fg" fg "-e" command.
    std::vector<std::string> xterm_args;
    // The full path, then each pass-through argument as it was given.
    std::vector<std::string> direct_args;
};

launch_plan plan_launch(const launch_request &request);

}  // namespace toolkit::detail
