// The relaunch plan: colour names, program location, command text and the
// two argument vectors.  No process state is read or changed here.

#include "detail/xterm_plan.hpp"

#include "detail/latin1.hpp"

#include <algorithm>
#include <array>
#include <numeric>

namespace toolkit::detail {

namespace {

// Indexed by the colour code character: '0'..'9' then 'A'..'F' (either
// case), the numbering of the Windows console colour attribute, whose
// codes the suite's tools share between platforms.
constexpr std::array<std::string_view, 16> colour_table{
    "black", "navy",  "green4", "cyan4", "red4",     "DarkMagenta", "yellow4", "grey75",
    "grey50", "blue1", "green",  "cyan1", "red1", "magenta1",    "yellow1", "white",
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

// Bytes that some shell reads inside double quotes ($ ` \ " for sh, ! for
// csh and interactive bash), and control bytes, which csh refuses there.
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

bool has_keyword(std::span<const std::string_view> args) {
    return args.size() > 1 && args[1] == relaunch_keyword;
}

std::optional<program_location> locate_program(std::string_view path,
                                               const std::optional<std::string> &cwd,
                                               const std::optional<std::string> &exe) {
    const auto split = [](std::string_view absolute) {
        const auto slash = absolute.rfind('/');
        return program_location{std::string{absolute.substr(0, slash)}, std::string{absolute.substr(slash)}};
    };
    if (path.starts_with('/')) return split(path);
    const auto slash = path.rfind('/');
    if (slash != std::string_view::npos && path.substr(0, slash) == "." && slash + 1 < path.size() && cwd &&
        cwd->starts_with('/')) {
        // "./prog": the program lies in the current folder.
        std::string folder = *cwd;
        if (folder == "/") folder.clear();  // the root folder, named by the '/' of the name
        return program_location{std::move(folder), std::string{path.substr(slash)}};
    }
    if (exe && exe->starts_with('/')) return split(*exe);
    return std::nullopt;
}

std::string shell_word(std::string_view arg) {
    if (!arg.empty() && !arg.starts_with('=') && std::all_of(arg.begin(), arg.end(), is_ordinary))
        return std::string{arg};
    // A leading '=' is quoted too: zsh would take =word for the path of the
    // command word.
    std::string out;
    bool open = false;
    for (const char c : arg) {
        if (c == '\'' || c == '\\') {
            // Outside any quotes, \' and \\ mean the same in every shell;
            // inside single quotes fish would read the backslash.
            if (open) out += '\'';
            open = false;
            out += '\\';
        } else if (!open) {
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
    std::string out = "cd " + shell_path(where.folder.empty() ? "/" : where.folder) + "; " +
                      shell_path("." + where.name) + " ";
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
    const std::size_t joined =
        std::accumulate(args_in.begin(), args_in.end(), std::size_t{0},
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
    auto [background, foreground] = colour_names(request.colours);

    plan.xterm_args = {"xterm", "-sb", "-rightbar", "-T", std::string{title.data(), title_len}, "-bg",
                       std::move(background), "-fg", std::move(foreground), "-e", std::move(command)};
    plan.direct_args.reserve(args.size() + 1);
    plan.direct_args.push_back(full_path);
    plan.direct_args.insert(plan.direct_args.end(), args.begin(), args.end());
    plan.status = plan_status::ready;
    return plan;
}

}  // namespace toolkit::detail
