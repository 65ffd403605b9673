// SPDX-License-Identifier: MIT
// The relaunch plan: colour names, program location, command text, the
// argument vectors and the terminal programs' spellings of them.  No
// process state is read or changed here.

#include "detail/relaunch/xterm_plan.hpp"

#include "detail/text/latin1.hpp"

#include <algorithm>
#include <array>
#include <numeric>

namespace toolkit::detail {

namespace {

// Indexed by the colour code character: '0'..'9' then 'A'..'F' (either
// case), the numbering of the Windows console colour attribute, whose
// codes the suite's tools share between platforms.
constexpr std::array<std::string_view, 16> colour_table{
    "black",  "navy",  "green4", "cyan4", "red4", "DarkMagenta", "yellow4", "grey75",
    "grey50", "blue1", "green",  "cyan1", "red1", "magenta1",    "yellow1", "white",
};

// The same colours as X11 defines them, index for index, for terminal
// programs that take only "#rrggbb".
constexpr std::array<std::string_view, 16> colour_table_hex{
    "#000000", "#000080", "#008b00", "#008b8b", "#8b0000", "#8b008b", "#8b8b00", "#bfbfbf",
    "#7f7f7f", "#0000ff", "#00ff00", "#00ffff", "#ff0000", "#ff00ff", "#ffff00", "#ffffff",
};

// A code outside the table, or a "name:name" code without ':', leaves that
// colour to the user's own xterm setting rather than to an undefined name.
constexpr std::string_view default_background{"XtDefaultBackground"};
constexpr std::string_view default_foreground{"XtDefaultForeground"};

std::optional<std::string_view> colour_for(char code) {
    if (code >= '0' && code <= '9') return colour_table[static_cast<std::size_t>(code - '0')];
    if (code >= 'A' && code <= 'F') return colour_table[static_cast<std::size_t>(code - 'A' + 10)];
    if (code >= 'a' && code <= 'f') return colour_table[static_cast<std::size_t>(code - 'a' + 10)];
    return std::nullopt;
}

bool is_ordinary(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view{"-_./:=,+"}.find(c) != std::string_view::npos;
}

// Bytes that a shell reads inside double quotes ($ ` \ "), '!' (history in
// an interactive bash) and control bytes: a path holding any of them is
// single-quoted instead.
bool safe_in_double_quotes(std::string_view s) {
    return std::none_of(s.begin(), s.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F || std::string_view{"\"$`\\!"}.find(c) != std::string_view::npos;
    });
}

// The texts the program was given, from the first on, or from the second on
// when the first is the keyword.
std::span<const std::string_view> pass_through(std::span<const std::string_view> argv) {
    if (argv.size() <= 1) return {};
    return argv.subspan(has_keyword(argv) ? 2 : 1);
}

}  // namespace

colour_pair colour_names(std::string_view code) {
    if (code.size() == 2) {
        return {std::string{colour_for(code[0]).value_or(default_background)},
                std::string{colour_for(code[1]).value_or(default_foreground)}};
    }
    // Each name sits in a buffer of colour_name_size bytes; the code is cut
    // to what that buffer holds before it is split.
    code = code.substr(0, colour_name_size - 1);
    const auto colon = code.find(':');
    if (colon == std::string_view::npos) return {std::string{default_background}, std::string{code}};
    return {std::string{code.substr(0, colon)}, std::string{code.substr(colon + 1)}};
}

std::vector<std::string_view> argument_list(int argc, const char *const argv[]) {
    std::vector<std::string_view> out;
    for (int i = 0; argv != nullptr && i < argc && argv[i] != nullptr; ++i) out.emplace_back(argv[i]);
    return out;
}

bool has_keyword(std::span<const std::string_view> args) { return args.size() > 1 && args[1] == relaunch_keyword; }

std::optional<program_location> locate_program(std::string_view path, const std::optional<std::string> &cwd,
                                               const std::optional<std::string> &exe) {
    const auto split = [](std::string_view absolute) {
        const auto slash = absolute.rfind('/');
        return program_location{std::string{absolute.substr(0, slash)}, std::string{absolute.substr(slash)}};
    };
    if (exe && exe->starts_with('/')) return split(*exe);
    if (path.starts_with('/')) return split(path);
    const auto slash = path.rfind('/');
    if (slash != std::string_view::npos && path.substr(0, slash) == "." && slash + 1 < path.size() && cwd &&
        cwd->starts_with('/')) {
        // "./prog": the program lies in the current folder.
        std::string folder = *cwd;
        if (folder == "/") folder.clear();  // the root folder, named by the '/' of the name
        return program_location{std::move(folder), std::string{path.substr(slash)}};
    }
    return std::nullopt;
}

std::string shell_word(std::string_view arg) {
    if (!arg.empty() && !arg.starts_with('=') && std::all_of(arg.begin(), arg.end(), is_ordinary))
        return std::string{arg};
    // A leading '=' is quoted too: zsh, which stands in for /bin/sh on some
    // systems, reads =word as the path of a command.
    std::string out;
    bool open = false;
    for (const char c : arg) {
        if (c == '\'') {
            // Nothing ends single quotes but a quote: close them, and write
            // this one outside.
            if (open) out += '\'';
            open = false;
            out += "\\'";
            continue;
        }
        if (!open) {
            out += '\'';
            open = true;
        }
        out += c;
    }
    if (open) out += '\'';
    return out.empty() ? std::string{"''"} : out;
}

std::string shell_path(std::string_view path) {
    if (safe_in_double_quotes(path)) return '"' + std::string{path} + '"';
    return shell_word(path);  // never ordinary: it holds a byte quoted above
}

std::string command_text(const program_location &where, std::span<const std::string> args) {
    std::string out =
        "cd " + shell_path(where.folder.empty() ? "/" : where.folder) + "; " + shell_path("." + where.name) + " ";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i != 0) out += ' ';
        out += shell_word(args[i]);
    }
    return out;
}

launch_plan plan_launch(const launch_request &request) {
    launch_plan plan;
    if (request.argv.empty()) return plan;

    const auto args_in = pass_through(request.argv);
    // The arguments joined with one blank between each two: the text whose
    // capacity the suite's tools have always kept to.
    const std::size_t joined = std::accumulate(args_in.begin(), args_in.end(), std::size_t{0},
                                               [](std::size_t sum, std::string_view a) { return sum + a.size(); }) +
                               (args_in.empty() ? 0 : args_in.size() - 1);
    if (request.argv[0].size() >= path_size || joined >= pass_through_size) {
        plan.status = plan_status::too_long;
        return plan;
    }

    const auto where = locate_program(request.argv[0], request.cwd, request.exe);
    if (!where) return plan;
    const std::vector<std::string> args(args_in.begin(), args_in.end());
    const std::string full_path = where->folder + where->name;
    std::string command = command_text(*where, args);
    if (where->folder.size() >= path_size || full_path.size() >= path_size || command.size() >= path_size) {
        plan.status = plan_status::too_long;
        return plan;
    }

    // Cut at a character boundary, never inside a converted letter.
    std::array<char, window_title_size> title{};
    const std::size_t title_len = latin1_to_display(request.title, title);
    plan.title.assign(title.data(), title_len);
    plan.colours = colour_names(request.colours);
    plan.command = std::move(command);

    plan.xterm_args = {"xterm",
                       "-sb",
                       "-rightbar",
                       "-T",
                       plan.title,
                       "-bg",
                       plan.colours.background,
                       "-fg",
                       plan.colours.foreground,
                       "-e",
                       std::string{window_shell},
                       std::string{window_shell_options},
                       plan.command};
    plan.direct_args.reserve(args.size() + 1);
    plan.direct_args.push_back(full_path);
    plan.direct_args.insert(plan.direct_args.end(), args.begin(), args.end());
    plan.status = plan_status::ready;
    return plan;
}

// ---------------------------------------------------------------------------
// Terminal programs.
// ---------------------------------------------------------------------------

namespace {

// Trial order, the desktops' own terminals moved up for their desktop.
constexpr std::array<terminal_program, 9> terminal_table{{
    {terminal_kind::xterm, "xterm", "", true},
    {terminal_kind::debian_alternative, "x-terminal-emulator", "", false},
    {terminal_kind::gnome, "gnome-terminal", "GNOME", true},
    {terminal_kind::konsole, "konsole", "KDE", true},
    {terminal_kind::xfce, "xfce4-terminal", "XFCE", true},
    {terminal_kind::lxqt, "qterminal", "LXQt", true},
    {terminal_kind::kitty, "kitty", "", true},
    {terminal_kind::alacritty, "alacritty", "", true},
    {terminal_kind::foot, "foot", "", true},
}};

bool same_without_case(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

bool on_desktop(std::string_view desktops, std::string_view name) {
    if (name.empty()) return false;
    while (true) {
        const auto colon = desktops.find(':');
        if (same_without_case(desktops.substr(0, colon), name)) return true;
        if (colon == std::string_view::npos) return false;
        desktops.remove_prefix(colon + 1);
    }
}

// The window's command: /bin/sh -ec <command text>, as separate words.
void append_window_command(std::vector<std::string> &out, const launch_plan &plan) {
    out.emplace_back(window_shell);
    out.emplace_back(window_shell_options);
    out.push_back(plan.command);
}

// A colour as a name for the programs that know X11's names; none where
// xterm would have used its own default.
std::optional<std::string> colour_name(const std::string &name) {
    if (name.empty() || name.starts_with("XtDefault")) return std::nullopt;
    return name;
}

}  // namespace

std::optional<std::string> colour_hex(std::string_view name) {
    if (name.size() == 7 && name[0] == '#' && std::all_of(name.begin() + 1, name.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        }))
        return std::string{name};
    for (std::size_t i = 0; i < colour_table.size(); ++i)
        if (same_without_case(colour_table[i], name)) return std::string{colour_table_hex[i]};
    return std::nullopt;
}

std::vector<terminal_program> terminal_order(std::string_view desktop) {
    std::vector<terminal_program> out(terminal_table.begin(), terminal_table.end());
    // xterm and the Debian alternative keep the lead.
    std::stable_partition(out.begin() + 2, out.end(),
                          [&](const terminal_program &t) { return on_desktop(desktop, t.desktop); });
    return out;
}

std::optional<terminal_program> terminal_named(std::string_view file_name) {
    constexpr std::string_view wrapper{".wrapper"};
    if (file_name.ends_with(wrapper)) file_name.remove_suffix(wrapper.size());
    if (file_name == "lxterm" || file_name == "uxterm" || file_name == "koi8rxterm") file_name = "xterm";
    for (const auto &t : terminal_table)
        if (t.kind != terminal_kind::debian_alternative && t.file == file_name) return t;
    return std::nullopt;
}

std::vector<std::string> terminal_arguments(terminal_kind kind, const launch_plan &plan) {
    std::vector<std::string> out;
    const auto bg = colour_name(plan.colours.background);
    const auto fg = colour_name(plan.colours.foreground);
    const auto bg_hex = colour_hex(plan.colours.background);
    const auto fg_hex = colour_hex(plan.colours.foreground);
    switch (kind) {
    case terminal_kind::xterm: out.assign(plan.xterm_args.begin() + 1, plan.xterm_args.end()); return out;
    case terminal_kind::debian_alternative:
        // All that every alternative takes.
        out = {"-T", plan.title, "-e"};
        break;
    case terminal_kind::gnome:
        // Without --wait the window goes to the terminal server and the
        // program returns at once.  Colours belong to its profiles only.
        out = {"--wait", "--title=" + plan.title, "--"};
        break;
    case terminal_kind::konsole:
        // --separate: a window of this process, not of a running konsole.
        out = {"--separate", "-p", "tabtitle=" + plan.title, "-e"};
        break;
    case terminal_kind::xfce:
        out = {"--disable-server", "--title=" + plan.title};
        if (bg) out.push_back("--color-bg=" + *bg);
        if (fg) out.push_back("--color-text=" + *fg);
        out.emplace_back("-x");
        break;
    case terminal_kind::lxqt:
        // No option for the title or the colours.
        out = {"-e"};
        break;
    case terminal_kind::kitty:
        out = {"--title=" + plan.title};
        if (bg) out.insert(out.end(), {"-o", "background=" + *bg});
        if (fg) out.insert(out.end(), {"-o", "foreground=" + *fg});
        break;
    case terminal_kind::alacritty:
        // The quotes are part of the value: a string in its configuration.
        out = {"--title=" + plan.title};
        if (bg_hex) out.insert(out.end(), {"-o", "colors.primary.background=\"" + *bg_hex + "\""});
        if (fg_hex) out.insert(out.end(), {"-o", "colors.primary.foreground=\"" + *fg_hex + "\""});
        out.emplace_back("-e");
        break;
    case terminal_kind::foot:
        out = {"--title=" + plan.title};
        if (bg_hex) out.insert(out.end(), {"-o", "colors.background=" + bg_hex->substr(1)});
        if (fg_hex) out.insert(out.end(), {"-o", "colors.foreground=" + fg_hex->substr(1)});
        break;
    }
    append_window_command(out, plan);
    return out;
}

}  // namespace toolkit::detail
