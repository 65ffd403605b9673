// SPDX-License-Identifier: MIT
// The keyboard entry piece (declared in terminal_entry.hpp): raw keys, the
// entry modes' quit rules, and the terminal around the line editor
// (line_editor.hpp, which lists every byte it decodes and sends).  The entry
// operations (toolkit/entry.cpp) are thin adapters over it.
//
// The terminal guard lives here and in its platform's signal path
// (terminal_guard.hpp) and nowhere else: the settings saved at the first
// read, the raw settings made from them, the guard that holds the terminal
// raw, and the signal path and exit handler that give the settings back
// however the process ends or stops.
//
// How long the terminal is raw:
// - getch called on its own: for the one read, and the settings found at the
//   first read are back as soon as it returns, so the rest of the program
//   (prompts, pauses, ordinary line reads) meets the terminal as it was.
// - an entry: from its first read to its Enter.  A key typed between two
//   reads of the editor (a fast typist, a paste split into packets, a loaded
//   machine) then meets the same raw settings as one typed while a read
//   waits; with the settings switched per read it would be echoed by the
//   terminal itself and its Enter turned into a line feed, which the editor
//   ignores.  The settings come back before the closing newline is written.
// - between two entries the terminal has its ordinary settings, by design:
//   the program may prompt or pause there.  Keys typed ahead while the
//   entry was still raw (after its Enter, before the restore) keep their raw
//   bytes and wait for the next read; a key typed once the settings are back
//   and before the next entry starts is handled by the terminal as any key
//   typed while a program is busy: echoed by it, and an Enter becomes a line
//   feed.
//
// Signals: every signal whose default action ends the process gives the
// settings back and then ends it with that same signal; SIGTSTP, SIGTTIN and
// SIGTTOU give them back and then stop it; SIGCONT puts the raw settings
// back when a read is waiting.  A signal that the program handles or ignores
// itself keeps its disposition (nohup, a background job, the program's own
// plan).

#include "detail/terminal/terminal_entry.hpp"
#include "detail/terminal/terminal_guard.hpp"

#include "toolkit.h"
#include "detail/entry/entry_history.hpp"
#include "detail/entry/entry_line.hpp"
#include "detail/entry/entry_keys.hpp"
#include "detail/entry/line_editor.hpp"
#include "detail/fault/fatal.hpp"
#include "detail/text/latin1.hpp"
#include "detail/platform/platform.hpp"
#include "detail/fault/system_error.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <utility>

#include <sys/stat.h>

namespace {

using toolkit::detail::copy_line;
using toolkit::detail::line_size;

// ---------------------------------------------------------------------------
// Terminal guard.
// ---------------------------------------------------------------------------

using namespace toolkit::detail::terminal;

// A program's own handler may end the process with exit() while a read
// waits; the exit handlers then still give the settings back.
void restore_at_exit() { give_back_settings(); }

// First read only: save the settings, make the raw ones, set up the signal
// path and the exit handler.  Raw as cfmakeraw defines it (no echo, no
// canonical editing, no CR to LF, no signals from keys, no output
// processing, 8 bits), and a read that returns as soon as one byte is
// there, with no time limit.
void init_terminal() {
    static unsigned char is_init = 0;
    if (is_init != 0) return;
    is_init = 1;
    settings_known = tcgetattr(0, &configuration_initiale) == 0;
    if (!settings_known) return;
    configuration_brute = configuration_initiale;
    cfmakeraw(&configuration_brute);
    configuration_brute.c_cc[VMIN] = 1;
    configuration_brute.c_cc[VTIME] = 0;
    install_signal_path();
    std::atexit(restore_at_exit);
}

// Holds the terminal raw for its lifetime: one read of getch called on its
// own, or a whole entry.  The reads inside an entry find it raw already and
// leave it so.
class raw_terminal {
public:
    raw_terminal() noexcept {
        init_terminal();
        if (!settings_known || raw_held != 0) return;
        // What the program wrote so far goes out with the ordinary output
        // settings: raw ones would not turn its newlines into CR LF.
        std::fflush(stdout);
        raw_applied = 1;
        raw_held = 1;
        tcsetattr(0, TCSANOW, &configuration_brute);
        owner_ = true;
    }
    ~raw_terminal() {
        if (!owner_) return;
        std::fflush(stdout);
        raw_held = 0;  // first: a SIGCONT from here on leaves the settings alone
        tcsetattr(0, TCSANOW, &configuration_initiale);
        raw_applied = 0;
    }
    raw_terminal(const raw_terminal &) = delete;
    raw_terminal &operator=(const raw_terminal &) = delete;

private:
    bool owner_ = false;
};

// ---------------------------------------------------------------------------
// The editor's keyboard and screen.
// ---------------------------------------------------------------------------

// Whether the last byte the editor took from standard input was a carriage
// return: a line feed right after it is the second half of a CR LF line end
// and is dropped.  Written by the keyboard only; kept from one entry to the
// next, since the CR ends one entry and its LF comes at the start of the
// next.
bool last_was_cr = false;

// getch, one call per byte, remembering why the input ended.
//
// Where a line feed ends the entry as Enter does:
// - standard input is not a terminal (a pipe, a file): a line feed ends
//   it, and a CR LF pair counts once, so every line is one entry;
// - at a terminal, among the bytes that were waiting when the entry began
//   (see waiting_on_terminal): those line feeds were Enter keys.
// Otherwise a line feed is a key typed raw (Ctrl-J), which the editor
// ignores as it always did.
class keyboard final : public toolkit::detail::key_source {
public:
    keyboard(bool terminal, std::size_t typed_in_line_mode)
        : terminal_(terminal), line_mode_left_(typed_in_line_mode) {}

    int next_byte() override {
        if (ended_) return EOF;
        for (;;) {
            errno = 0;
            int c = toolkit::detail::read_key();
            if (c == EOF) {
                ended_ = true;
                read_errno_ = errno;
                read_failed_ = std::ferror(stdin) != 0;
                return c;
            }
            const bool line_mode = line_mode_left_ > 0;
            if (line_mode) --line_mode_left_;
            if (!terminal_) {
                if (c == '\n' && std::exchange(last_was_cr, false)) continue;  // the LF of CR LF
                last_was_cr = c == '\r';
                if (c == '\n') c = '\r';
            } else if (line_mode && c == '\n') {
                c = '\r';
            }
            return c;
        }
    }
    // The error of the read that failed; 0 at a plain end of input.
    int read_error() const { return read_failed_ ? read_errno_ : 0; }

private:
    bool terminal_;
    std::size_t line_mode_left_;
    bool ended_ = false;
    bool read_failed_ = false;
    int read_errno_ = 0;
};

// Standard output; getch flushes it before every wait.
class screen final : public toolkit::detail::echo_sink {
public:
    // The line is Latin-1, like every toolkit text: a letter of a formula's
    // label is shown converted, as putsacc would; the rest is ASCII.
    void show(std::string_view bytes) override {
        if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            std::fwrite(bytes.data(), 1, bytes.size(), stdout);
            return;
        }
        std::string converted(2 * bytes.size() + 1, '\0');
        converted.resize(toolkit::detail::latin1_for_stdout(bytes, converted));
        std::fwrite(converted.data(), 1, converted.size(), stdout);
    }
};

#ifdef ENODATA
constexpr int no_data_error = ENODATA;
#else
constexpr int no_data_error = EIO;
#endif

// The quit key: the end the player asked for, with status 0, unless the
// output never got out (a full disk, a closed descriptor): that is said on
// standard error, with status 1, as every tool of the suite says it.
[[noreturn]] void quit() {
    namespace detail = toolkit::detail;
    std::exit(detail::finish_output(detail::own_program_name()));
}

// Standard input is a pipe or a file: its end is the end of the work, not
// a keyboard that failed (a terminal that hung up, /dev/null).
bool input_is_lines() {
    struct stat st {};
    return ::fstat(0, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode));
}

// Runs one entry in `mode`; returns the line in `saisie`.
char *run_editor(char *saisie, int mode, historique_saisie &history) {
    int keys_error = 0;
    std::array<char, line_size> line{};
    screen echo;
    toolkit::detail::entry_outcome outcome;
    {
        const raw_terminal raw;
        keyboard keys{settings_known, settings_known ? waiting_on_terminal() : 0};
        outcome = toolkit::detail::edit_line(mode, keys, echo, history, line);
        keys_error = keys.read_error();
    }
    if (outcome.how == toolkit::detail::entry_end::end_of_input && outcome.length == 0) {
        // Lines from a pipe or a file that have all been read: the work is
        // done, and the program ends as it would on the quit key.
        if (keys_error == 0 && input_is_lines()) quit();
        // Nothing typed and nothing more will come: waiting for a CR would
        // hang for ever.  Report the failed keyboard read and end with status
        // 1.  The system error text is that of the failed read; a plain end
        // of input sets none, and "gets: Success" would report the failure
        // as a success, so it is told as "no data".  A failed read is no
        // allocation: it goes straight to the fatal path, whatever the
        // allocation check last saw.
        errno = keys_error != 0 ? keys_error : no_data_error;
        toolkit::detail::fatal_error(toolkit::detail::failure::keyboard);
    }
    // Enter, or the end of input after some text: the entry ends normally,
    // with its newline written in the ordinary settings.
    std::putchar('\n');
    copy_line(saisie, line.data());
    return saisie;
}

}  // namespace

namespace toolkit::detail {

// ---------------------------------------------------------------------------
// Raw key reader.
// ---------------------------------------------------------------------------

int read_key() {
    int c;
    int read_errno;
    {
        const raw_terminal raw;  // this read alone, unless an entry holds the terminal raw
        // The editor's echo must be on screen before the read waits.
        toolkit::detail::flush_stdout();
        for (;;) {
            errno = 0;
            c = std::getchar();
            read_errno = errno;
            // A signal handled elsewhere in the program may interrupt the
            // wait; that is no end of input.
            if (c != EOF || std::ferror(stdin) == 0 || read_errno != EINTR) break;
            std::clearerr(stdin);
        }
    }
    errno = read_errno;  // the restore must not hide why a read failed
    return c;
}

// ---------------------------------------------------------------------------
// Entry modes.
// ---------------------------------------------------------------------------

char *run_entry(char *saisie, int mode, historique_saisie &history) { return run_editor(saisie, mode, history); }

char *entry_with_quit(char *saisie, int mode, int quitter, historique_saisie &history) {
    run_editor(saisie, mode, history);
    std::array<char, line_size> copie{};
    const std::size_t n = copy_line(copie.data(), saisie);
    if (std::string_view{copie.data(), n}.find_first_of("qQ") != std::string_view::npos) {
        // The editor has written its newline, recorded the line as typed and
        // given the terminal back: the end is orderly.
        if (quitter != 0) quit();
        copie[0] = 'q';  // a caller with the quit handed back tests only the first character
    }
    copy_line(saisie, copie.data());
    return saisie;
}

namespace {
// A mode whose lines may carry a formula's label: the quit key counts
// before the label only.
char *entry_with_label(char *saisie, int mode, int quitter, historique_saisie &history) {
    run_editor(saisie, mode, history);
    std::array<char, line_size> copie{};
    const std::size_t n = copy_line(copie.data(), saisie);
    // The quit key counts before a label only: "q" is no sign of the
    // notation, and a label may well hold one.
    const std::string_view typed{copie.data(), n};
    if (typed.substr(0, typed.find('#')).find_first_of("qQ") != std::string_view::npos) {
        if (quitter != 0) quit();
        copie[0] = 'q';
        copie[1] = '\0';
    }
    copy_line(saisie, copie.data());
    return saisie;
}
}  // namespace

char *formula_entry(char *saisie, int quitter, historique_saisie &history) {
    return entry_with_label(saisie, formula_mode, quitter, history);
}

char *fight_entry(char *saisie, int quitter, historique_saisie &history) {
    return entry_with_label(saisie, fight_mode, quitter, history);
}

int number_entry(char *scratch, int quitter, historique_saisie &history) {
    run_editor(scratch, 1, history);
    std::array<char, line_size> copie{};
    const std::size_t n = copy_line(copie.data(), scratch);
    if (std::string_view{copie.data(), n}.find_first_of("qQ") != std::string_view::npos) {
        if (quitter != 0) quit();
        return TOOLKIT_QUITTER;
    }
    if (n == 0) return TOOLKIT_AUCUNE_VALEUR;
    // atoi's reading (blanks, a sign, digits; 0 when there is no number), but
    // a value past the int range saturates instead of being undefined.
    const long v = std::strtol(copie.data(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

}  // namespace toolkit::detail
