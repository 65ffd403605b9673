// lancer: the suite's dice tool for any formula.
//
//   lancer [--graine N] FORMULE...   rolls each formula, prints its lines and
//                                    ends: no window, no pause, for scripts
//   lancer [--graine N]              opens its window, then rolls the
//                                    formulas typed in the dice entry mode
//                                    until q ("m" in front: minimum, mean
//                                    and maximum instead of a roll)
//   lancer --fenetre [FORMULE...]    the same session, which first rolls the
//                                    formulas given; "lancer swxterm 3d6"
//                                    opens it in a new window, so that the
//                                    window does not close on the rolls
//
// Exit status: 0; 2 for a bad formula or option (reported before anything
// is rolled); 1 when the output cannot be written.

#include "toolkit.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int status_ok = 0;
constexpr int status_write_failed = 1;
constexpr int status_bad_input = 2;

// The usage text, in Latin-1, one line each.
constexpr const char *usage[] = {
    "Usage : lancer [--graine N] [--fenetre] [FORMULE...]",
    "Lance les d\xe9s de chaque formule et affiche une ligne par lancer : les d\xe9s",
    "dans l'ordre, ceux qui sont \xe9" "cart\xe9s entre parenth\xe8ses, puis \"= \" et le total.",
    "Sans formule, ouvre sa fen\xeatre et lit les formules tap\xe9" "es (q pour quitter).",
    "Avec --fenetre, fait de m\xeame apr\xe8s avoir lanc\xe9 les formules donn\xe9" "es.",
    "",
    "Formules (lettres en majuscules ou minuscules) :",
    "  3d6+2      N d\xe9s de M faces (1 \xe0 1000 d\xe9s, 2 \xe0 1000000 faces) ; d% = d100",
    "  1d6*10     constantes, +, - et * (le * d'abord) ; 1d20 5 = 1d20+5",
    "  4d6kh3     garde les 3 plus hauts (k3 aussi) ; kl1 garde le plus bas",
    "  4d6d1      \xe9" "carte le plus bas (dl1, s1 aussi) ; dh1 \xe9" "carte le plus haut",
    "  2d20kh1    avantage ; 2d20kl1 d\xe9savantage",
    "  3d6!       un d\xe9 au maximum en ajoute un autre (100 au plus par terme)",
    "  2d6r1      relance tant que le d\xe9 montre 1 ou moins ; 2d6ro1 une seule fois",
    "  4dF        d\xe9s Fudge : -1, 0 ou +1",
    "  10d10>=8   compte les d\xe9s \xe0 8 ou plus ; >8 : au-dessus de 8",
    "  6x4d6kh3   la formule 6 fois, une ligne chacune (1000 fois au plus)",
    "",
    "Options :",
    "  --graine N  fixe la graine du tirage, pour rejouer les m\xeames lancers",
    "  --fenetre   lance les formules donn\xe9" "es dans la fen\xeatre, puis lit les suivantes",
    "  -h, --aide  affiche cette aide",
    "",
    "Statut : 0 ; 2 pour une formule ou une option incorrecte (rien n'est lanc\xe9) ;",
    "1 si la sortie ne peut pas \xea" "tre \xe9" "crite.",
};

// Writes a Latin-1 text to a stream, converted for display.
void write_converted(std::FILE *stream, const std::string &latin1) {
    static char converted[TOOLKIT_CHFUNC_SIZE];
    std::fputs(acc(latin1.c_str(), converted), stream);
}

// A formula named in a message: whole when short, otherwise the stretch
// around the fault, so that the message stays one readable line.
std::string excerpt(std::string_view formula, int position) {
    constexpr std::size_t width = 60;
    if (formula.size() <= width) return std::string{formula};
    const std::size_t fault = position > 0 ? static_cast<std::size_t>(position - 1) : 0;
    const std::size_t start = fault > width / 2 ? std::min(fault - width / 2, formula.size() - width) : 0;
    std::string shown = start > 0 ? "..." : "";
    shown += formula.substr(start, width);
    if (start + width < formula.size()) shown += "...";
    return shown;
}

void report_formula(std::string_view formula, int statut, int position) {
    std::string text = "lancer : formule \"" + excerpt(formula, position) + "\" refus\xe9" "e en position " +
                       std::to_string(position) + " : " + des_message(statut) + "\n";
    write_converted(stderr, text);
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
int roll_arguments(const std::vector<const char *> &formulas) {
    // A million dice make some 2 MB of text: large blocks, one write each.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    int failure = 0;  // the error number of the first failed write
    for (const char *f : formulas) {
        errno = 0;
        if (des_lancer_flux(f, stdout, nullptr, nullptr) != TOOLKIT_DES_OK) {
            failure = errno != 0 ? errno : EIO;
            break;
        }
    }
    errno = 0;
    if ((std::fflush(stdout) != 0 || std::ferror(stdout) != 0) && failure == 0) failure = errno != 0 ? errno : EIO;
    if (failure != 0) {
        write_converted(stderr, std::string{"lancer : "} + des_message(TOOLKIT_DES_ECRITURE) + " : " +
                                    std::strerror(failure) + "\n");
        return status_write_failed;
    }
    return status_ok;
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
    putsacc(("Erreur : " + std::string{des_message(statut)}).c_str());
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
    if (argc > 1 && std::strcmp(argv[1], "swxterm") == 0 &&
        std::find_if(argv + 2, argv + argc, [](const char *a) { return std::strcmp(a, "--fenetre") == 0; }) ==
            argv + argc) {
        static char session_option[] = "--fenetre";
        relaunch_argv.insert(relaunch_argv.begin() + 2, session_option);
    }
    relaunch_argv.push_back(nullptr);
    Titre(static_cast<int>(relaunch_argv.size() - 1), relaunch_argv.data(), "Lancer", "Lancer de d\xe9s", "2F");
    putsacc("Tapez une formule sans Maj : 3d6 2 lance 3d6+2, m3d6 en donne minimum,\n"
            "moyenne et maximum ; les fl\xe8" "ches rappellent les pr\xe9" "c\xe9" "dentes.\n");
    for (const char *f : given) {
        std::fflush(stdout);
        (void)des_lancer_flux(f, stdout, nullptr, nullptr);  // checked before the session began
    }
    constexpr std::string_view prompt = "> ";
    char ligne[TOOLKIT_LIGNE_SIZE];
    for (;;) {
        std::fwrite(prompt.data(), 1, prompt.size(), stdout);
        nomajloc_des(ligne, 1);  // q ends the program here, with status 0
        const bool stats = ligne[0] == 'm';
        const char *formula = stats ? ligne + 1 : ligne;
        const std::string_view text = trimmed(formula);
        if (text.empty()) {
            putsacc("Rien \xe0 lancer.\n");
            continue;
        }
        int position = 0;
        int s = TOOLKIT_DES_OK;
        if (stats) {
            long long minimum = 0;
            long long maximum = 0;
            double mean = 0.0;
            int exact = 1;
            s = des_stats(formula, &minimum, &mean, &maximum, &exact, &position);
            if (s == TOOLKIT_DES_OK) {
                const std::string line = std::string{text} + " : minimum " + std::to_string(minimum) + ", moyenne " +
                                         (exact ? "" : "estim\xe9" "e ") + french_mean(mean) + ", maximum " +
                                         std::to_string(maximum) + "\n";
                putsacc(line.c_str());
            }
        } else {
            s = des_lancer_flux(formula, stdout, nullptr, &position);
        }
        if (s != TOOLKIT_DES_OK) {
            const auto column = static_cast<int>(prompt.size() + static_cast<std::size_t>(formula - ligne)) + position - 1;
            report_typed(column, s);
        }
    }
}

}  // namespace

int main(int argc, char *argv[]) {
    // The relaunch keyword belongs to the window: what follows it is passed on.
    const bool keyword = argc > 1 && std::strcmp(argv[1], "swxterm") == 0;
    std::vector<const char *> formulas;
    bool seeded = false;
    bool session = false;
    unsigned seed = 0;
    for (int i = keyword ? 2 : 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "-h" || a == "--aide") {
            for (const char *line : usage) write_converted(stdout, std::string{line} + "\n");
            return std::fflush(stdout) == 0 ? status_ok : status_write_failed;
        }
        if (a == "--graine" || a.starts_with("--graine=")) {
            const bool joined = a.starts_with("--graine=");
            const std::string_view value = joined ? a.substr(9) : (i + 1 < argc ? std::string_view{argv[++i]} : "");
            if (!parse_seed(value, seed)) {
                write_converted(stderr, "lancer : graine incorrecte \"" + std::string{value} +
                                            "\" (un nombre de 0 \xe0 4294967295)\n");
                return status_bad_input;
            }
            seeded = true;
        } else if (a == "--fenetre") {
            session = true;
        } else if (a.starts_with("-")) {
            // No formula starts with a minus sign.
            write_converted(stderr, "lancer : option inconnue \"" + std::string{a} + "\" (lancer --aide pour l'aide)\n");
            return status_bad_input;
        } else {
            formulas.push_back(argv[i]);
        }
    }
    if (!formulas_sound(formulas)) return status_bad_input;
    if (seeded) des_graine(seed);
    else Init_srand();
    if (keyword || session || formulas.empty()) interactive(argc, argv, formulas);
    return roll_arguments(formulas);
}
