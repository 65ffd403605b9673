// Console: the terminal window relaunch, the title banner, pauses, the
// signature banner and fatal error reports.
//
// The banner converts its title and Erreur ends the program through the
// internal pieces detail/latin1.hpp and detail/fatal.hpp, which the text and
// entry units use too: no unit below calls back into this one.

#include "toolkit.h"
#include "detail/fatal.hpp"
#include "detail/latin1.hpp"
#include "detail/platform.hpp"
#include "detail/xterm_plan.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

extern "C" int Pause(void) {
    std::fputs("...", stdout);
    std::fflush(stdout);  // the prompt must be on screen before the read waits
    return std::getchar();
}

extern "C" void DPause(void) { toolkit::detail::double_pause(); }

extern "C" int Fuck(void) {
    static constexpr const char *art[] = {
        "       ___  ",
        "      |   |  ",
        "      |\\_/|  ",
        " _____|   |__",
        "|  |  |   |  |",
        "|            |",
        "\\           /",
        " \\         /",
        "  |       |                         Par Orvu",
    };
    std::putchar('\n');
    for (const char *line : art) std::puts(line);
    return Pause();
}

extern "C" void Erreur(int type) {
    if (ER != nullptr) return;
    namespace detail = toolkit::detail;
    detail::fatal_error(type == 1   ? detail::failure::memory
                        : type == 2 ? detail::failure::keyboard
                                    : detail::failure::unnamed);
}

// ---------------------------------------------------------------------------
// Terminal window relaunch.
//
// Outside a terminal, or with the keyword, the process becomes
//   xterm -sb -rightbar -T <title> -bg <bg> -fg <fg> -e <command text>
// whose shell changes to the program's folder and runs it again there; the
// plan (detail/xterm_plan.hpp) decides every one of those texts.  Without
// xterm the program is started again directly, once: the program so started
// finds the marker below in its environment and goes on where it is, so a
// program with neither a terminal nor xterm does not start itself again and
// again, opening a notice each time.
// ---------------------------------------------------------------------------

#if !defined(_WIN32)
namespace {

// Set only for the direct start, and taken out of the environment by the
// program started, so that the tools it starts in turn do not see it.
constexpr const char *direct_start_marker = "TOOLKIT_RELANCE_DIRECTE";

// Both lines reach the notice in Latin-1, as stored.
constexpr std::string_view notice_text =
    "xterm n'a pas \xe9t\xe9 trouv\xe9, il est n\xe9" "cessaire pour une utilisation de Talvorne hors "
    "terminal.\n"
    "Sans xterm, Talvorne doit \xea" "tre ex\xe9" "cut\xe9 depuis le terminal.\n";

// Long enough for the desktop's viewer to have read the notice: the opener
// often hands the file on and returns before the viewer has even started.
constexpr unsigned notice_lifetime_seconds = 60;

bool take_direct_start_marker() {
    if (std::getenv(direct_start_marker) == nullptr) return false;
    ::unsetenv(direct_start_marker);
    return true;
}

std::optional<std::string> current_folder() {
    std::error_code ec;
    auto path = std::filesystem::current_path(ec);
    if (ec) return std::nullopt;
    return path.string();
}

std::optional<std::string> own_executable() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return path.string();
}

// The exec calls take a null-terminated vector of mutable pointers; the
// strings stay owned by the plan, which outlives the call.
std::vector<char *> exec_vector(std::vector<std::string> &args) {
    std::vector<char *> out;
    out.reserve(args.size() + 1);
    for (auto &a : args) out.push_back(a.data());
    out.push_back(nullptr);
    return out;
}

// Removes the notice file after notice_lifetime_seconds, from a process of
// its own that holds none of the caller's descriptors (a pipe reading the
// program's output must see its end when the program ends).
void remove_later(const std::string &path) {
    const char *file = path.c_str();
    const pid_t child = ::fork();
    if (child < 0) return;  // the file stays in the temporary folder
    if (child == 0) {
        // Only calls that are safe between fork and exec from here on.
        ::setsid();
        if (::fork() != 0) ::_exit(0);
        const int null_fd = ::open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            ::dup2(null_fd, 0);
            ::dup2(null_fd, 1);
            ::dup2(null_fd, 2);
        }
        ::close_range(3, ~0U, 0);
        unsigned left = notice_lifetime_seconds;
        while (left > 0) left = ::sleep(left);
        ::unlink(file);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}

// The notice for a user who sees no terminal: a private file of its own in
// the temporary folder (never a fixed name in the current folder, which
// would clobber a user's file), shown by the desktop's file opener.
void show_notice() {
    std::error_code ec;
    const auto folder = std::filesystem::temp_directory_path(ec);
    std::string path = (ec ? std::filesystem::path{"/tmp"} : folder) / "xterm-absent-XXXXXX.txt";
    const int fd = ::mkstemps(path.data(), 4);
    if (fd < 0) return;
    std::string_view left = notice_text;
    while (!left.empty()) {
        const ssize_t n = ::write(fd, left.data(), left.size());
        if (n <= 0) break;
        left.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!left.empty()) {
        ::unlink(path.c_str());
        return;
    }

    std::vector<std::string> args{"xdg-open", path};
    auto argv = exec_vector(args);
    std::fflush(nullptr);  // the opener shares our output
    pid_t opener = -1;
    if (::posix_spawnp(&opener, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) {
        ::unlink(path.c_str());  // nothing will ever read it
        return;
    }
    int status = 0;
    while (::waitpid(opener, &status, 0) < 0 && errno == EINTR) {
    }
    remove_later(path);
}

}  // namespace
#endif

extern "C" void startxterm(int argc, char *const argv[], const char *titre, const char *couleurs) {
#if defined(_WIN32)
    // A console program started from the Windows desktop always gets a
    // console window of its own, and there is no xterm to start.
    (void)argc;
    (void)argv;
    (void)titre;
    (void)couleurs;
#else
    namespace detail = toolkit::detail;
    // Kept for the whole run, not only for the call that took the marker: a
    // tool that calls startxterm and then Titre (which calls it again) would
    // otherwise start itself again at the second call, and so on without end.
    static bool started_directly = false;
    if (take_direct_start_marker()) started_directly = true;
    const auto args = detail::argument_list(argc, argv);
    const bool keyword = detail::has_keyword(args);
    if (::isatty(STDOUT_FILENO) && !keyword) return;
    // Started again without a window after xterm was missing: the notice has
    // been shown once, the program goes on where it is.
    if (started_directly) return;

    auto plan = detail::plan_launch({.argv = args,
                                     .title = titre != nullptr ? titre : "",
                                     .colours = couleurs != nullptr ? couleurs : "",
                                     .cwd = current_folder(),
                                     .exe = own_executable()});
    if (plan.status == detail::plan_status::too_long) {
        putsacc("\nTexte trop long pour relancer le programme dans xterm.\n");
        std::fflush(stdout);
        return;
    }
    if (plan.status != detail::plan_status::ready) return;  // nowhere to start it from

    // The converted title stays in chfunc, as after any title conversion.
    const std::string &title = plan.xterm_args[4];
    std::memcpy(chfunc, title.c_str(), title.size() + 1);

    std::fflush(nullptr);  // the caller's buffered output must not be lost
    auto xterm_argv = exec_vector(plan.xterm_args);
    // Without a display xterm would start, fail to open its window and take
    // the program's run with it; go the way of a missing xterm instead.
    if (const char *display = std::getenv("DISPLAY"); display != nullptr && *display != '\0')
        ::execvp("xterm", xterm_argv.data());

    putsacc("\nxterm n'a pas \xe9t\xe9 trouv\xe9, il est conseill\xe9 d'installer xterm.\n");
    std::fflush(stdout);
    if (!::isatty(STDOUT_FILENO)) show_notice();

    auto direct_argv = exec_vector(plan.direct_args);
    ::setenv(direct_start_marker, "1", 1);
    ::execv(direct_argv[0], direct_argv.data());
    ::unsetenv(direct_start_marker);  // not started: the caller goes on here
#endif
}

// ---------------------------------------------------------------------------
// Title banner: 80 columns, the title centred, then the quit hint.
//
//   </----...----\>      76 dashes between the ends
//   /             \      76 blanks plus one on each side
//   |    title    |      L blanks, the title, R blanks, " |"
//   \             /      as the second line, mirrored
//   <\----...----/>      as the first line, mirrored
//   < q permet de quitter le programme. >
// ---------------------------------------------------------------------------

namespace {
constexpr int banner_fill = 76;  // columns between the two-character frame ends
}  // namespace

extern "C" void Titre(int argc, char *const argv[], const char *titre_fenetre, const char *titre,
                      const char *couleurs) {
    startxterm(argc, argv, titre_fenetre, couleurs);

    const std::string_view text = titre != nullptr ? titre : "";
    // Centred by the characters shown, not by bytes: a Latin-1 byte is one
    // column, and so is a UTF-8 sequence of two to four bytes.  A title of 78
    // characters or more has no room left for blanks on either side: it
    // stands right after the bar (so any width past 80 counts as 80).
    const auto n = static_cast<int>(std::min<std::size_t>(toolkit::detail::display_width(text), 80));
    const int before = std::max(0, (79 - n) / 2);
    const int after = std::max(0, 77 - before - n);
    const std::string dashes(banner_fill, '-');
    const std::string blanks(banner_fill, ' ');

    // The converted title stays in chfunc, as after any title conversion.
    toolkit::detail::latin1_for_stdout(text, chfunc);

    std::printf("</%s\\>\n", dashes.c_str());
    std::printf("/ %s \\\n", blanks.c_str());
    std::putchar('|');
    for (int i = 0; i < before; ++i) std::putchar(' ');
    toolkit::detail::write_for_stdout(chfunc);
    for (int i = 0; i < after; ++i) std::putchar(' ');
    std::puts(" |");
    std::printf("\\ %s /\n", blanks.c_str());
    std::printf("<\\%s/>\n", dashes.c_str());
    std::puts("< q permet de quitter le programme. >");
}
