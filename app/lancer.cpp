// SPDX-License-Identifier: MIT
// lancer: the suite's dice tool for any formula.
//
//   lancer [OPTIONS] FORMULE...      rolls each formula, prints its lines and
//                                    ends: no window, no pause, for scripts
//   ... | lancer [OPTIONS]           the same for each line read, when no
//                                    formula is given and standard input is
//                                    not a terminal
//   lancer [--graine N]              opens its window, then rolls the
//                                    formulas typed in the formula entry
//                                    mode until q ("m" in front: the exact
//                                    law instead of a roll)
//   lancer --fenetre [FORMULE...]    the same session, which first rolls the
//                                    formulas given; "lancer swxterm 3d6"
//                                    opens it in a new window, so that the
//                                    window does not close on the rolls
//
// Options: --graine N, --total (only the totals), --json (one JSON object
// per roll), --stats (the exact law; with --json, as JSON), --fenetre, -h
// or --aide; "--" ends the options, so that a formula may begin with "-".
//
// Exit status: 0; 2 for a bad formula or option (on the command line,
// reported before anything is rolled; read from standard input, the other
// lines are still rolled); 1 when the output cannot be written.

#include "app/suite.hpp"
#include "toolkit.h"
#include <tirandelle/latin1_text.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

constexpr int status_ok = 0;
constexpr int status_write_failed = 1;
constexpr int status_bad_input = 2;
constexpr const char *program = "lancer";

// The program's texts, in one place: written in UTF-8 so that grep finds
// them, stored as the Latin-1 bytes every text of the suite is (converted
// at compile time) and converted for display on the way out.
namespace texts {

using tirandelle::operator""_latin1;

// The usage, one line each; the notation's lines come from the dice unit's
// table (des_grammaire) where "@notation" stands.
constexpr std::string_view notation = "@notation";
constexpr std::string_view usage[] = {
    "Usage : lancer [OPTIONS] [--] [FORMULE...]"_latin1,
    "Lance les dés de chaque formule et affiche une ligne par lancer : les dés"_latin1,
    "dans l'ordre, ceux qui sont écartés entre parenthèses, puis \"= \" et le total."_latin1,
    "Sans formule, lit une formule par ligne sur l'entrée standard quand ce n'est"_latin1,
    "pas un terminal ; sinon ouvre sa fenêtre et lit les formules tapées (q pour"_latin1,
    "quitter, m devant une formule pour sa loi exacte)."_latin1,
    ""_latin1,
    "Formules (lettres en majuscules ou minuscules) :"_latin1,
    notation,
    ""_latin1,
    "Options :"_latin1,
    "  --graine N  fixe la graine du tirage, pour rejouer les mêmes lancers"_latin1,
    "  --total     n'affiche que le total de chaque lancer"_latin1,
    "  --json      un objet JSON par lancer : formule, dés et leur sort, total"_latin1,
    "  --stats     la loi exacte de chaque formule au lieu d'un lancer"_latin1,
    "              (avec --json : moyenne, ecart_type, min, max, loi, moyenne_exacte)"_latin1,
    "  --fenetre   lance les formules données dans la fenêtre, puis lit les suivantes"_latin1,
    "  --          la suite n'est que des formules, même commençant par -"_latin1,
    "  -h, --aide  affiche cette aide (--help aussi)"_latin1,
    "  --version   affiche le programme, la suite et sa version"_latin1,
    ""_latin1,
    "Statut : 0 ; 2 pour une formule ou une option incorrecte (rien n'est lancé) ;"_latin1,
    "1 si la sortie ne peut pas être écrite."_latin1,
};

// On standard error, each after "lancer", the pieces around what is named:
//   lancer : formule "F" refusée en position P : MESSAGE
//   lancer : graine incorrecte "G" (un nombre de 0 à 4294967295)
//   lancer : option inconnue "O" (lancer --aide pour l'aide)
//   lancer : --total, --json et --stats ne se combinent pas ainsi (...)
//   lancer : lecture impossible sur l'entrée : SYSTEM ERROR
constexpr const char *refused = " : formule \""_latin1.data();
constexpr const char *refused_at = "\" refusée en position "_latin1.data();
constexpr const char *bad_seed = " : graine incorrecte \""_latin1.data();
constexpr const char *bad_seed_hint = "\" (un nombre de 0 à 4294967295)"_latin1.data();
constexpr const char *unknown_option = " : option inconnue \""_latin1.data();
constexpr const char *unknown_option_hint = "\" (lancer --aide pour l'aide)"_latin1.data();
constexpr const char *exclusive =
    "--total, --json et --stats ne se combinent pas ainsi (lancer --aide pour l'aide)"_latin1.data();
constexpr const char *read_failed = "lecture impossible sur l'entrée : "_latin1.data();
constexpr const char *no_scratch = "fichier temporaire impossible : "_latin1.data();
// What every JSON answer starts with: its shape's version.
constexpr const char *json_version = "{\"version\": 1, ";

// The window's title, its banner and its introduction.
constexpr const char *title = "Lancer";
constexpr const char *banner = "Lancer de dés"_latin1.data();
constexpr const char *introduction =
    "Tapez une formule sans Maj : 1d20+5, 4d6kh3, 8d6/2... ; m devant une\n"
    "formule donne sa loi exacte ; les flèches rappellent les précédentes.\n"_latin1.data();
// A formula typed in the window:
//   nothing:         "Rien à lancer."
//   refused:         a caret under the fault, "Erreur : MESSAGE", the pause
//   law too large:   "F : MESSAGE ; minimum A, moyenne [estimée ]M, maximum B"
constexpr const char *nothing = "Rien à lancer.\n"_latin1.data();
constexpr const char *typed_error = "Erreur : "_latin1.data();
constexpr const char *large_minimum = " ; minimum "_latin1.data();
constexpr const char *large_mean = ", moyenne "_latin1.data();
constexpr const char *large_estimated = "estimée "_latin1.data();
constexpr const char *large_maximum = ", maximum "_latin1.data();

}  // namespace texts

// Writes a Latin-1 text to a stream, converted for display.  A failed
// write is found at the end, by fin_sortie for standard output.
void write_converted(std::FILE *stream, const std::string &latin1) {
    static char converted[TOOLKIT_CHFUNC_SIZE];
    std::fputs(acc(latin1.c_str(), converted), stream);
}

// A formula as a message shows it: control bytes escaped (\e, \r, \n, \t,
// otherwise \xHH) and the backslash doubled, so that nothing the formula
// holds acts on the terminal.
std::string escaped(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
        case '\x1b': out += "\\e"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02x", c);
                out += buf;
            } else {
                out += ch;
            }
        }
    }
    return out;
}

// A formula named in a message: whole when short, otherwise the stretch
// around the fault, so that the message stays one readable line; escaped.
std::string excerpt(std::string_view formula, int position) {
    constexpr std::size_t width = 60;
    if (formula.size() <= width) return escaped(formula);
    const std::size_t fault = position > 0 ? static_cast<std::size_t>(position - 1) : 0;
    const std::size_t start = fault > width / 2 ? std::min(fault - width / 2, formula.size() - width) : 0;
    std::string shown = start > 0 ? "..." : "";
    shown += escaped(formula.substr(start, width));
    if (start + width < formula.size()) shown += "...";
    return shown;
}

void report_formula(std::string_view formula, int statut, int position) {
    write_converted(stderr, std::string{program} + texts::refused + excerpt(formula, position) + texts::refused_at +
                                std::to_string(position) + " : " + des_message(statut) + "\n");
}

bool parse_seed(std::string_view text, unsigned &seed) {
    if (text.empty() || text.size() > 10) return false;
    unsigned long long v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v > 4294967295ull) return false;
    seed = static_cast<unsigned>(v);
    return true;
}

// What each formula gives.
enum class output { lines, totals, json, law, law_json };

// The toolkit writes a JSON answer as one object a line, in the shape its
// callers have always had; the suite's answers name their shape's version
// first (share/tirandelle/schemas), so each line goes through a temporary
// file and is copied with "version": 1 in front of its fields.  False when
// the temporary file could not be made (said) or the output failed.
template <class Write>
bool versioned(Write &&write, int &statut) {
    std::FILE *scratch = std::tmpfile();
    if (scratch == nullptr) {
        write_converted(stderr, std::string{program} + " : " + texts::no_scratch + message_errno(errno) + "\n");
        statut = TOOLKIT_DES_ECRITURE;
        return false;
    }
    statut = write(scratch);
    std::rewind(scratch);
    int c = 0;
    bool line_start = true;
    while ((c = std::getc(scratch)) != EOF) {
        if (line_start && c == '{') {
            std::fputs(texts::json_version, stdout);
        } else {
            std::putc(c, stdout);
        }
        line_start = c == '\n';
    }
    std::fclose(scratch);
    return statut != TOOLKIT_DES_ECRITURE && std::ferror(stdout) == 0;
}

// Rolls (or describes) one sound formula on standard output.  False when
// the output failed: nothing more can be written.
bool emit(const char *formula, output out, int *position, int &statut) {
    switch (out) {
    case output::lines: statut = des_lancer_format(formula, stdout, TOOLKIT_DES_LIGNES, nullptr, position); break;
    case output::totals: statut = des_lancer_format(formula, stdout, TOOLKIT_DES_TOTAL, nullptr, position); break;
    case output::json:
        return versioned(
            [&](std::FILE *f) { return des_lancer_format(formula, f, TOOLKIT_DES_JSON, nullptr, position); }, statut);
    case output::law: statut = des_loi_flux(formula, stdout, TOOLKIT_DES_LIGNES, position); break;
    case output::law_json:
        return versioned([&](std::FILE *f) { return des_loi_flux(formula, f, TOOLKIT_DES_JSON, position); }, statut);
    }
    return statut != TOOLKIT_DES_ECRITURE;
}

// Every formula of the command line is checked before any is rolled; each
// fault is reported.
bool formulas_sound(const std::vector<const char *> &formulas) {
    bool sound = true;
    for (const char *f : formulas) {
        int position = 0;
        if (const int s = des_verifier(f, &position); s != TOOLKIT_DES_OK) {
            report_formula(f, s, position);
            sound = false;
        }
    }
    return sound;
}

// With formulas on the command line (already checked): roll them all.
int roll_arguments(const std::vector<const char *> &formulas, output out) {
    // A million dice make some 2 MB of text: large blocks, one write each.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    int failed = status_ok;
    for (const char *f : formulas) {
        int statut = TOOLKIT_DES_OK;
        int position = 0;
        if (!emit(f, out, &position, statut)) break;
        // A law too large to work out: said, and the next formula is taken.
        if (statut != TOOLKIT_DES_OK) {
            report_formula(f, statut, position);
            failed = status_bad_input;
        }
    }
    const int written = fin_sortie(program);
    return written != 0 ? status_write_failed : failed;
}

// Formulas read from standard input, one per line (LF or CR LF), each
// rolled as it comes and its lines flushed before the next is read, so
// that a program on the other end of two pipes can talk with lancer.
// Blank lines are passed over.
int roll_lines(output out) {
    int failed = status_ok;
    int read_errno = 0;
    std::string line;
    bool more = true;
    while (more) {
        line.clear();
        int c = 0;
        errno = 0;
        while ((c = std::getc(stdin)) != EOF && c != '\n') line += static_cast<char>(c);
        more = c != EOF;
        if (std::ferror(stdin) != 0) read_errno = errno != 0 ? errno : EIO;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        int statut = TOOLKIT_DES_OK;
        int position = 0;
        if (!emit(line.c_str(), out, &position, statut)) break;
        if (statut != TOOLKIT_DES_OK) {
            report_formula(line, statut, position);
            failed = status_bad_input;
        }
        if (std::fflush(stdout) != 0) break;
    }
    if (read_errno != 0) {
        write_converted(stderr, std::string{program} + " : " + texts::read_failed + message_errno(read_errno) + "\n");
        failed = status_write_failed;
    }
    const int written = fin_sortie(program);
    return written != 0 ? status_write_failed : failed;
}

// The mean as a player reads it: at most two decimals, a decimal comma.
std::string french_mean(double mean) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", mean);
    std::string s = text;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    for (char &c : s)
        if (c == '.') c = ',';
    return s;
}

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The caret under the fault (the typed line stands on the line above,
// after the prompt), the message, then the pause.
void report_typed(int column, int statut) {
    std::string caret(static_cast<std::size_t>(column), ' ');
    caret += "^\n";
    std::fputs(caret.c_str(), stdout);
    putsacc((texts::typed_error + std::string{des_message(statut)}).c_str());
    // The pause ends on the player's Enter and takes what was typed at the
    // dots with it; what was typed or pasted after that Enter is the next
    // entry.
    (void)Pause_entree();
}

// The session in the window: the formulas given first, then those typed.
[[noreturn]] void interactive(int argc, char *argv[], const std::vector<const char *> &given) {
    // The program started again in a new window gets the arguments after
    // the keyword; with formulas among them it would roll them and end, and
    // its window would close before anyone read them.  It is told to hold
    // the session instead.
    std::vector<char *> relaunch_argv(argv, argv + argc);
    if (argc > 1 && std::strcmp(argv[1], "swxterm") == 0 && std::find_if(argv + 2, argv + argc, [](const char *a) {
                                                                return std::strcmp(a, "--fenetre") == 0;
                                                            }) == argv + argc) {
        static char session_option[] = "--fenetre";
        relaunch_argv.insert(relaunch_argv.begin() + 2, session_option);
    }
    relaunch_argv.push_back(nullptr);
    Titre(static_cast<int>(relaunch_argv.size() - 1), relaunch_argv.data(), texts::title, texts::banner, "2F");
    putsacc(texts::introduction);
    for (const char *f : given) {
        std::fflush(stdout);
        (void)des_lancer_flux(f, stdout, nullptr, nullptr);  // checked before the session began
        // Up brings them back like the typed ones.
        ajout_historique(f);
    }
    constexpr std::string_view prompt = "> ";
    char ligne[TOOLKIT_LIGNE_SIZE];
    for (;;) {
        std::fwrite(prompt.data(), 1, prompt.size(), stdout);
        nomajloc_formule(ligne, 1);  // q ends the program here, with status 0
        const bool stats = ligne[0] == 'm' || ligne[0] == 'M';
        const char *formula = stats ? ligne + 1 : ligne;
        if (trimmed(formula).empty()) {
            putsacc(texts::nothing);
            continue;
        }
        int position = 0;
        std::fflush(stdout);
        int s = stats ? des_loi_flux(formula, stdout, TOOLKIT_DES_LIGNES, &position)
                      : des_lancer_flux(formula, stdout, nullptr, &position);
        if (s == TOOLKIT_DES_LOI_TROP_GRANDE) {
            // Too large to work out exactly: its bounds and mean still say
            // something.
            long long minimum = 0;
            long long maximum = 0;
            double mean = 0.0;
            int exact = 1;
            s = des_stats(formula, &minimum, &mean, &maximum, &exact, &position);
            putsacc((std::string{trimmed(formula)} + " : " + des_message(TOOLKIT_DES_LOI_TROP_GRANDE) +
                     texts::large_minimum + std::to_string(minimum) + texts::large_mean +
                     (exact ? "" : texts::large_estimated) + french_mean(mean) + texts::large_maximum +
                     std::to_string(maximum) + "\n")
                        .c_str());
        }
        if (s != TOOLKIT_DES_OK && s != TOOLKIT_DES_ECRITURE) {
            // The fault has its place under the text.
            const auto column =
                static_cast<int>(prompt.size() + static_cast<std::size_t>(formula - ligne)) + position - 1;
            report_typed(column, s);
        }
    }
}

void print_usage() {
    for (const std::string_view line : texts::usage) {
        if (line == texts::notation) {
            for (int k = 0; des_grammaire(k) != nullptr; ++k)
                write_converted(stdout, std::string{des_grammaire(k)} + "\n");
            continue;
        }
        write_converted(stdout, std::string{line} + "\n");
    }
}

}  // namespace

int main(int argc, char *argv[]) {
    tirandelle::suite::demarrer(argc, argv, {program, print_usage});
    // The relaunch keyword belongs to the window: what follows it is passed on.
    const bool keyword = argc > 1 && std::strcmp(argv[1], "swxterm") == 0;
    std::vector<const char *> formulas;
    bool seeded = false;
    bool session = false;
    bool totals = false;
    bool json = false;
    bool stats = false;
    bool options_done = false;
    unsigned seed = 0;
    for (int i = keyword ? 2 : 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (options_done || !a.starts_with("-")) {
            formulas.push_back(argv[i]);
        } else if (a == "--") {
            options_done = true;
        } else if (a == "-h" || a == "--aide") {
            print_usage();
            return fin_sortie(program);
        } else if (a == "--graine" || a.starts_with("--graine=")) {
            const bool joined = a.starts_with("--graine=");
            const std::string_view value = joined ? a.substr(9) : (i + 1 < argc ? std::string_view{argv[++i]} : "");
            if (!parse_seed(value, seed)) {
                write_converted(stderr,
                                std::string{program} + texts::bad_seed + escaped(value) + texts::bad_seed_hint + "\n");
                return status_bad_input;
            }
            seeded = true;
        } else if (a == "--fenetre") {
            session = true;
        } else if (a == "--total") {
            totals = true;
        } else if (a == "--json") {
            json = true;
        } else if (a == "--stats") {
            stats = true;
        } else {
            write_converted(
                stderr, std::string{program} + texts::unknown_option + escaped(a) + texts::unknown_option_hint + "\n");
            return status_bad_input;
        }
    }
    if (totals && (json || stats)) {
        write_converted(stderr, std::string{program} + " : " + texts::exclusive + "\n");
        return status_bad_input;
    }
    const output out = stats    ? (json ? output::law_json : output::law)
                       : json   ? output::json
                       : totals ? output::totals
                                : output::lines;
    if (!formulas_sound(formulas)) return status_bad_input;
    // Without a seed, the dice unit seeds itself from the system's entropy.
    if (seeded) des_graine(seed);
    if (keyword || session) interactive(argc, argv, formulas);
    if (formulas.empty()) {
        if (isatty(STDIN_FILENO) == 0) return roll_lines(out);
        interactive(argc, argv, formulas);
    }
    return roll_arguments(formulas, out);
}
