// Keyboard entry: raw keys, the entry history, the AZERTY line editor and
// the entry modes.
//
// Bytes the line editor decodes.  Every byte comes through getch, one call
// per byte, because a terminal (or a pty) may split a key's sequence across
// reads; the escape sequences are decoded in decode_escape() alone.
//   CR (13)                   ends the entry, only as the first byte of a key
//   DEL (127)                 Backspace
//   0xC3 X                    X handled as the key (é è ç à É È Ç À in UTF-8)
//   0xC2 X                    X handled as the key; 0xC2 0xA7 (§) becomes 0xA6,
//                             so that it is not taken for ç (0xC3 0xA7)
//   ESC [ A      ESC [ B      Up, Down: recall from the history, steps -1, +1
//   ESC [ 5 ~    ESC [ 6 ~    Page Up, Page Down: steps -9, +9 (the ~ is read
//                             and dropped)
//   ESC [ H      ESC [ F      Home, End
//   ESC [ D      ESC [ C      Left, Right
//   ESC [ 3 ~                 Delete; its ~ comes next as a key and is ignored
//   ESC X (X not "[")         X decides as the letter after "[" would: ESC A
//                             recalls, ESC O A (application cursor keys) does
//                             nothing and its A arrives as a key, ESC CR
//                             swallows the CR
//   end of input (-1)         ends the entry with the text typed so far; with
//                             nothing typed, reports the failed keyboard read
//                             and ends the program with status 1
// Bytes the line editor sends: the line's own characters (which is also how
// the cursor moves right), BS (8) to move left, a blank to clear a cell, a
// recalled line in one write, and one newline at the end of the entry.  No
// control sequence at all: the editor does not know at which column it
// starts (the caller may have written a prompt), so every move is relative.
//
// The terminal is raw only while getch waits for a byte.  Everything that
// touches the terminal's settings is in the anonymous namespace below getch's
// state: the settings saved at the first read, the guard that makes one read
// raw and always gives the settings back, and the signal path and the exit
// handler that give them back when the process ends in the middle of a read.

#include "toolkit.h"
#include "detail/entry_keys.hpp"
#include "detail/fatal.hpp"
#include "detail/platform.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

// Written by ajout_historique (each finished non-empty line) and
// parcours_historique (the browse position); read by the line editor.
struct historique_saisie historique;

namespace {

using toolkit::detail::key_entry;
using toolkit::detail::lookup_key;

constexpr std::size_t line_size = TOOLKIT_LIGNE_SIZE;  // 254 characters + NUL
constexpr std::size_t line_max = line_size - 1;
constexpr int history_slots = TOOLKIT_HISTORIQUE_LIGNES;

// ---------------------------------------------------------------------------
// Terminal guard.
// ---------------------------------------------------------------------------

// The settings of standard input found at the first read, and the raw
// settings made from them.  Read once: a change something else makes to the
// terminal later is undone by the next read.
struct termios configuration_initiale {};
struct termios configuration_brute {};

// Set when tcgetattr succeeded at the first read.  When standard input is not
// a terminal there is nothing to switch; and if it became one later (a dup2),
// the all-zero record must never be applied to it.
bool settings_known = false;

// Non-zero while the raw settings may be in force: from just before they are
// applied until just after the saved ones are back.  The signal path reads
// it, hence the type.
volatile std::sig_atomic_t terminal_raw = 0;

// Puts the saved settings back if the raw ones may be in force.  Idempotent,
// and async-signal-safe (tcsetattr is), so the signal path can call it too.
void restore_terminal() noexcept {
    if (terminal_raw != 0) {
        tcsetattr(0, TCSANOW, &configuration_initiale);
        terminal_raw = 0;
    }
}

// A signal that kills the process while a read waits would leave the user's
// terminal raw: no echo, no line editing, Ctrl-C dead.  Give the settings
// back, then die of the same signal with its default action, so the exit
// status still says which signal it was.  The signal is blocked while its
// handler runs, so the raise takes effect as the handler returns.
extern "C" void restore_and_die(int sig) {
    restore_terminal();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// The signals that end a process waiting at a terminal from outside (Ctrl-C
// and Ctrl-\ arrive as bytes while raw).  A signal that the program already
// handles or ignores keeps its disposition: nohup, a background job, or the
// program's own plan.
void install_signal_path() {
    static constexpr int signals[] = {
        SIGTERM,
        SIGINT,
#ifdef SIGHUP
        SIGHUP,
#endif
#ifdef SIGQUIT
        SIGQUIT,
#endif
    };
    for (const int sig : signals) {
        const auto previous = std::signal(sig, restore_and_die);
        if (previous != SIG_DFL && previous != SIG_ERR) std::signal(sig, previous);
    }
}

// A program's own handler for those signals may end the process with exit()
// while a read waits; the exit handlers then still give the settings back.
extern "C" void restore_at_exit() { restore_terminal(); }

// First read only: save the settings, make the raw ones, set up the signal
// path and the exit handler.  Raw as cfmakeraw defines it (no echo, no canonical editing, no CR
// to LF, no signals from keys, 8 bits), and a read that returns as soon as
// one byte is there, with no time limit.
void init_terminal() {
    settings_known = tcgetattr(0, &configuration_initiale) == 0;
    if (!settings_known) return;
    configuration_brute = configuration_initiale;
    cfmakeraw(&configuration_brute);
    configuration_brute.c_cc[VMIN] = 1;
    configuration_brute.c_cc[VTIME] = 0;
    install_signal_path();
    std::atexit(restore_at_exit);
}

// The terminal is raw for exactly the lifetime of one guard.
class raw_read_guard {
public:
    raw_read_guard() noexcept {
        if (!settings_known) return;
        terminal_raw = 1;  // before the switch: a signal in between restores needlessly, never too little
        tcsetattr(0, TCSANOW, &configuration_brute);
    }
    ~raw_read_guard() { restore_terminal(); }
    raw_read_guard(const raw_read_guard &) = delete;
    raw_read_guard &operator=(const raw_read_guard &) = delete;
};

// ---------------------------------------------------------------------------
// History helpers.
// ---------------------------------------------------------------------------

// An index held in the public record may have been changed by a caller;
// never let it reach outside the ten slots.
int clamp_slot(long long i) { return static_cast<int>(std::clamp<long long>(i, 0, history_slots - 1)); }

// Copies at most line_max characters of src into dst and terminates it.
// dst holds line_size bytes.  Returns the length copied.
std::size_t copy_line(char *dst, const char *src) {
    const std::size_t n = src == nullptr ? 0 : strnlen(src, line_max);
    if (n > 0) std::memcpy(dst, src, n);
    dst[n] = '\0';
    return n;
}

// ---------------------------------------------------------------------------
// The line editor.
// ---------------------------------------------------------------------------

constexpr int key_cr = 13;
constexpr int key_esc = 0x1B;
constexpr int key_del = 0x7F;
constexpr int prefix_c2 = 0xC2;
constexpr int prefix_c3 = 0xC3;
constexpr char backspace = '\b';

// The editing keys that an escape sequence can stand for.
enum class edit_key { none, up, down, page_up, page_down, home, end, left, right, del };

enum class entry_end { enter, end_of_input };

void put(char c) { std::putchar(static_cast<unsigned char>(c)); }

void put_n(char c, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) put(c);
}

void put_text(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); }

class line_editor {
public:
    explicit line_editor(int mode) : mode_(mode) {}

    // Reads keys until Enter or the end of input.
    entry_end run() {
        for (;;) {
            const int c = read_byte();
            if (c == EOF) return entry_end::end_of_input;
            if (c == key_cr) return entry_end::enter;
            if (!handle_key(c)) return entry_end::end_of_input;
        }
    }

    const char *text() const { return line_.data(); }
    std::size_t length() const { return length_; }
    int read_errno() const { return read_errno_; }
    bool read_failed() const { return read_failed_; }

private:
    int read_byte() {
        errno = 0;
        const int c = getch();
        if (c == EOF) {
            read_errno_ = errno;
            read_failed_ = std::ferror(stdin) != 0;
        }
        return c;
    }

    // One key from its first byte.  False when the input ended inside it.
    bool handle_key(int c) {
        if (c == prefix_c3 || c == prefix_c2) {
            // The rule applies once: the byte it yields is a key, even when
            // it is itself 0xC2 or 0xC3.
            const int next = read_byte();
            if (next == EOF) return false;
            c = (c == prefix_c2 && next == 0xA7) ? 0xA6 : next;
        }
        if (c == key_esc) {
            edit_key k = edit_key::none;
            if (!decode_escape(k)) return false;
            apply(k);
            return true;
        }
        if (c == key_del) {
            erase_before_cursor();
            return true;
        }
        const key_entry k = lookup_key(static_cast<unsigned char>(c), mode_);
        if (k.out != 0 && (!k.at_start || cursor_ == 0)) insert(k.out);
        return true;
    }

    // The bytes after an ESC.  The byte after ESC decides, unless it is "[",
    // in which case the next one does; "5" and "6" (Page Up/Down) are
    // followed by a "~" that is read and dropped.  False at end of input.
    bool decode_escape(edit_key &key) {
        int c = read_byte();
        if (c == EOF) return false;
        if (c == '[') {
            c = read_byte();
            if (c == EOF) return false;
            if ((c == '5' || c == '6') && read_byte() == EOF) return false;
        }
        switch (c) {
        case 'A': key = edit_key::up; break;
        case 'B': key = edit_key::down; break;
        case '5': key = edit_key::page_up; break;
        case '6': key = edit_key::page_down; break;
        case 'H': key = edit_key::home; break;
        case 'F': key = edit_key::end; break;
        case 'D': key = edit_key::left; break;
        case 'C': key = edit_key::right; break;
        case '3': key = edit_key::del; break;
        default: key = edit_key::none; break;
        }
        return true;
    }

    void apply(edit_key k) {
        switch (k) {
        case edit_key::up: recall(-1); break;
        case edit_key::down: recall(+1); break;
        case edit_key::page_up: recall(-9); break;
        case edit_key::page_down: recall(+9); break;
        case edit_key::home:
            put_n(backspace, cursor_);
            cursor_ = 0;
            break;
        case edit_key::left:
            if (cursor_ > 0) {
                --cursor_;
                put(backspace);
            }
            break;
        case edit_key::right:
            if (cursor_ < length_) put(line_[cursor_++]);
            break;
        case edit_key::end:
            while (cursor_ < length_) put(line_[cursor_++]);
            break;
        case edit_key::del: erase_at_cursor(); break;
        case edit_key::none: break;
        }
    }

    // An accepted character goes in at the cursor.  A full line takes
    // nothing more: the key is dropped like any rejected key.
    void insert(char c) {
        if (length_ >= line_max) return;
        if (cursor_ < length_) {
            // Open a gap (terminator included), redraw from the cursor to
            // the old end, and come back.
            std::memmove(&line_[cursor_ + 1], &line_[cursor_], length_ - cursor_ + 1);
            put_text({&line_[cursor_], length_ - cursor_ + 1});
            put_n(backspace, length_ - cursor_ + 1);
        }
        put(c);
        line_[cursor_] = c;
        ++cursor_;
        ++length_;
        line_[length_] = '\0';
    }

    // Backspace.
    void erase_before_cursor() {
        if (cursor_ == 0) return;
        put(backspace);
        if (cursor_ == length_) {
            put(' ');
            put(backspace);
            line_[length_ - 1] = '\0';
        } else {
            remove_at(cursor_ - 1);
        }
        --cursor_;
        --length_;
    }

    // Delete.
    void erase_at_cursor() {
        if (cursor_ == length_) return;
        remove_at(cursor_);
        --length_;
    }

    // Removes the character at pos (the terminal's cursor stands on it),
    // redraws the tail, clears the cell the line no longer covers and comes
    // back.  The caller adjusts the length.
    void remove_at(std::size_t pos) {
        std::memmove(&line_[pos], &line_[pos + 1], length_ - pos);  // tail and terminator
        const std::size_t tail = length_ - 1 - pos;
        put_text({&line_[pos], tail});
        put(' ');
        put_n(backspace, tail + 1);
    }

    // Replaces the line by one from the history, wiping the old one from the
    // screen first, also the part after the cursor.
    void recall(int step) {
        put_n(backspace, cursor_);
        put_n(' ', length_);
        put_n(backspace, length_);
        line_.fill('\0');
        length_ = copy_line(line_.data(), parcours_historique(step));
        cursor_ = length_;
        put_text({line_.data(), length_});
    }

    int mode_;
    std::array<char, line_size> line_{};  // always terminated within its 255 bytes
    std::size_t cursor_ = 0;              // insertion point, 0..length_
    std::size_t length_ = 0;              // 0..line_max
    int read_errno_ = 0;
    bool read_failed_ = false;
};

#ifdef ENODATA
constexpr int no_data_error = ENODATA;
#else
constexpr int no_data_error = EIO;
#endif

// Runs one entry in `mode`; returns the line in `saisie`.
char *run_editor(char *saisie, int mode) {
    line_editor ed{mode};
    const entry_end how = ed.run();
    if (how == entry_end::end_of_input && ed.length() == 0) {
        // Nothing typed and nothing more will come: waiting for a CR would
        // hang for ever.  Report the failed keyboard read and end with status
        // 1.  The system error text is that of the failed read; a plain end
        // of input sets none, and "gets: Success" would report the failure
        // as a success, so it is told as "no data".  ER may still hold an
        // earlier allocation's result, which would make Erreur return: this
        // is no allocation.
        errno = ed.read_failed() ? ed.read_errno() : no_data_error;
        toolkit::detail::fatal_error(toolkit::detail::failure::keyboard);
    }
    // Enter, or the end of input after some text: the entry ends normally.
    put('\n');
    if (ed.length() > 0) ajout_historique(ed.text());
    copy_line(saisie, ed.text());
    return saisie;
}

// The quit rule shared by the six text operations.
char *entry_with_quit(char *saisie, int mode, int quitter) {
    nomajloc(saisie, mode);
    std::array<char, line_size> copie{};
    const std::size_t n = copy_line(copie.data(), saisie);
    if (std::string_view{copie.data(), n}.find_first_of("qQ") != std::string_view::npos) {
        // The editor has written its newline, recorded the line as typed and
        // given the terminal back: the end is orderly.
        if (quitter != 0) std::exit(0);
        copie[0] = 'q';  // a caller with the quit handed back tests only the first character
    }
    copy_line(saisie, copie.data());
    return saisie;
}

}  // namespace

// ---------------------------------------------------------------------------
// Raw key reader.
// ---------------------------------------------------------------------------

extern "C" int getch(void) {
    static unsigned char is_init = 0;
    if (is_init == 0) {
        is_init = 1;
        init_terminal();
    }
    // Whatever is still buffered (an echo, a caller's prompt) must be on
    // screen before the read waits, and must be written while the output
    // settings are the terminal's own (raw ones do not turn \n into CR LF).
    std::fflush(stdout);
    int c;
    int read_errno;
    {
        const raw_read_guard raw;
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
// Entry history.
// ---------------------------------------------------------------------------

extern "C" void init_historique_saisie(void) {
    historique.indice_ajout = 0;
    historique.indice_parcours = 0;
    for (auto &ligne : historique.lignes) ligne[0] = '\0';
}

extern "C" void ajout_historique(const char *texte) {
    const int slot = clamp_slot(historique.indice_ajout);
    copy_line(historique.lignes[slot], texte);  // never past the slot's 255 bytes
    historique.indice_ajout = (slot + 1) % history_slots;
    historique.indice_parcours = historique.indice_ajout;
}

// Walks over the slot numbers, not the ring: it stops at 0 and 9 and skips
// empty slots.  Only a step of exactly +9, or reaching slot 9 while skipping,
// turns the search downward; passing below slot 0 never turns it upward.  The
// counter allows 19 further steps, enough to climb from 0 to 9 and come back
// down to 0.
extern "C" char *parcours_historique(int pas) {
    long long step = pas;  // wide: a caller's step may be any int
    int pos = clamp_slot(static_cast<long long>(clamp_slot(historique.indice_parcours)) + step);
    if (pas == 9) step = -1;
    for (int counter = 1; historique.lignes[pos][0] == '\0';) {
        ++counter;
        const long long next = pos + step;
        if (next > history_slots - 1) step = -1;
        pos = clamp_slot(next);
        if (counter == 20) break;
    }
    historique.indice_parcours = pos;
    return historique.lignes[pos];
}

// ---------------------------------------------------------------------------
// Line editor and entry modes.
// ---------------------------------------------------------------------------

extern "C" char *nomajloc(char *saisie, int mode_saisie) { return run_editor(saisie, mode_saisie); }

extern "C" int chiffre_lettre(int quitter) {
    nomajloc(chfunc, 1);
    std::array<char, line_size> copie{};
    const std::size_t n = copy_line(copie.data(), chfunc);
    if (std::string_view{copie.data(), n}.find_first_of("qQ") != std::string_view::npos) {
        if (quitter != 0) std::exit(0);
        return TOOLKIT_QUITTER;
    }
    if (n == 0) return TOOLKIT_AUCUNE_VALEUR;
    // atoi's reading (blanks, a sign, digits; 0 when there is no number), but
    // a value past the int range saturates instead of being undefined.
    const long v = std::strtol(copie.data(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

extern "C" char *nomajloc_des(char *saisie, int quitter) { return entry_with_quit(saisie, 2, quitter); }
extern "C" char *nomajloc_attaque(char *saisie, int quitter) { return entry_with_quit(saisie, 3, quitter); }
extern "C" char *nomajloc_calc(char *saisie, int quitter) { return entry_with_quit(saisie, 4, quitter); }
extern "C" char *nomajloc_interpret_calc(char *saisie, int quitter) { return entry_with_quit(saisie, 5, quitter); }
extern "C" char *nomajloc_gestion_combattant(char *saisie, int quitter) {
    return entry_with_quit(saisie, 6, quitter);
}
extern "C" char *nomajloc_choix_arme(char *saisie, int quitter) { return entry_with_quit(saisie, 7, quitter); }
