// SPDX-License-Identifier: MIT
// Console: the terminal window relaunch, the title banner, pauses, the
// signature banner and fatal error reports.
//
// The banner converts its title and Erreur ends the program through the
// internal pieces detail/text/latin1.hpp and detail/fault/fatal.hpp, which the text and
// entry units use too: no unit below calls back into this one.

#include "toolkit.h"
#include "detail/fault/fatal.hpp"
#include "detail/text/latin1.hpp"
#include "detail/terminal/console_texts.hpp"
#include "detail/terminal/pause.hpp"
#include "detail/relaunch/relaunch_platform.hpp"
#include "detail/fault/system_error.hpp"
#include "detail/relaunch/xterm_plan.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

extern "C" int Pause(void) { return toolkit::detail::pause_once(); }

extern "C" int Pause_entree(void) { return toolkit::detail::pause_for_enter(); }

extern "C" void DPause(void) { toolkit::detail::double_pause(); }

extern "C" int Fuck(void) {
    static constexpr const char *art[] = {
        "       ___  ",   "      |   |  ",  "      |\\_/|  ",
        " _____|   |__",  "|  |  |   |  |", "|            |",
        "\\           /", " \\         /",  "  |       |                         Par Orvu",
    };
    std::putchar('\n');
    for (const char *line : art) std::puts(line);
    return toolkit::detail::pause_once();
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
// Outside a terminal, or with the keyword, the program is started again in
// a window:
//   xterm -sb -rightbar -T <title> -bg <bg> -fg <fg> -e /bin/sh -ec <command text>
// whose shell changes to the program's folder and runs it there; without
// xterm, in the desktop's own terminal program.  The plan
// (detail/relaunch/xterm_plan.hpp) decides every text and argument; the platform
// piece (detail/relaunch/relaunch_platform.hpp) starts them and learns from the
// program in the window that it came up.  When no window comes up the
// program is started again directly, once, and says why.  A process started
// by the relaunch, in a window or directly, goes on where it is, terminal
// or not, so that nothing starts itself again and again.
// ---------------------------------------------------------------------------

namespace {

// The relaunch's texts (detail/terminal/console_texts.hpp).
using namespace toolkit::detail::console_texts;

// The notice goes to another program: converted with linux_acc, the rule
// for texts handed over.
void show_notice(const char *latin1) {
    std::string utf8(2 * std::strlen(latin1) + 1, '\0');
    toolkit::detail::show_notice(toolkit::detail::convert_for_programs(latin1, utf8.data()));
}

void say_late_window(std::string_view program, int seconds_left) {
    char text[256];
    const std::string name{program};
    std::snprintf(text, sizeof text, late_window_message.c_str(), name.c_str(), seconds_left);
    toolkit::detail::puts_converted(text, chfunc);
    std::fflush(stdout);
}

// Tells what happened, on standard output and, for a user without a
// terminal, in a notice; a notice needs a display to be seen on.
void report(const char *message, const char *notice) {
    toolkit::detail::puts_converted(message, chfunc);
    std::fflush(stdout);
    if (notice != nullptr && !toolkit::detail::output_is_terminal() && toolkit::detail::graphical_display())
        show_notice(notice);
}

}  // namespace

extern "C" void startxterm(int argc, char *const argv[], const char *titre, const char *couleurs) {
    namespace detail = toolkit::detail;
    if (!detail::relaunch_supported()) return;
    // Kept for the whole run, not only for the call that took the marker: a
    // tool that calls startxterm and then Titre (which calls it again) would
    // otherwise start itself again at the second call.
    static bool started_by_relaunch = false;
    if (detail::take_relaunch_marker()) started_by_relaunch = true;
    if (started_by_relaunch) return;
    const auto args = detail::argument_list(argc, argv);
    const bool keyword = detail::has_keyword(args);
    if (detail::output_is_terminal() && !keyword) return;

    auto plan = detail::plan_launch({.argv = args,
                                     .title = titre != nullptr ? titre : "",
                                     .colours = couleurs != nullptr ? couleurs : "",
                                     .cwd = detail::current_folder(),
                                     .exe = detail::own_executable()});
    if (plan.status == detail::plan_status::too_long) {
        report(too_long_message.c_str(), too_long_notice.c_str());
        return;  // the program goes on where it is
    }
    if (plan.status != detail::plan_status::ready) return;  // nowhere to start it from

    // The converted title stays in chfunc, as after any title conversion.
    std::memcpy(chfunc, plan.title.c_str(), plan.title.size() + 1);

    std::fflush(nullptr);  // the caller's buffered output must not be lost
    if (!detail::graphical_display()) {
        report(no_display_message.c_str(), nullptr);
    } else {
        // Returns only when no window came up.
        const auto attempt = detail::open_window(plan, detail::desktop_name(), say_late_window);
        if (attempt.xterm_started)
            report(no_window_message.c_str(), no_window_notice.c_str());
        else
            report(missing_message.c_str(), missing_notice.c_str());
    }
    detail::start_directly(plan);  // returns only when it fails: the caller goes on here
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

    // The converted title stays in chfunc.  acc converts through a work
    // buffer of its own, so a title that itself stands in chfunc comes out
    // whole.
    toolkit::detail::convert_for_stdout(titre != nullptr ? titre : "", chfunc);

    std::printf("</%s\\>\n", dashes.c_str());
    std::printf("/ %s \\\n", blanks.c_str());
    std::putchar('|');
    for (int i = 0; i < before; ++i) std::putchar(' ');
    toolkit::detail::write_for_stdout(chfunc);
    for (int i = 0; i < after; ++i) std::putchar(' ');
    std::puts(" |");
    std::printf("\\ %s /\n", blanks.c_str());
    std::printf("<\\%s/>\n", dashes.c_str());
    std::puts(toolkit::detail::console_texts::quit_hint);
}

// ---------------------------------------------------------------------------
// System errors in French, and the check of a tool's output at its end.
// ---------------------------------------------------------------------------

extern "C" const char *message_errno(int numero) {
    const int saved = errno;
    // Each thread its own room: the text of a number outside the table is
    // written there, and the table's texts are not terminated in place.
    thread_local std::array<char, toolkit::detail::error_text_size + 1> shown{};
    std::array<char, toolkit::detail::error_text_size> room{};
    const std::string_view text = toolkit::detail::error_text(numero, room);
    const std::size_t n = std::min(text.size(), shown.size() - 1);
    std::copy_n(text.begin(), n, shown.begin());
    shown[n] = '\0';
    errno = saved;
    return shown.data();
}

extern "C" int fin_sortie(const char *programme) {
    return toolkit::detail::finish_output(programme != nullptr ? programme : "");
}
