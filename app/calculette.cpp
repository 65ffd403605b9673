// SPDX-License-Identifier: MIT
// calculette: the suite's calculator.  Opens its own window when it has no
// terminal, draws its banner, then works out the formulas typed on the
// AZERTY keyboard (digits from the unshifted top row, operators from their
// own keys, earlier formulas back with the arrow keys) until q is pressed.
//
// With standard input from a pipe or a file it reads one formula per line
// (LF or CR LF) and writes one answer per line, with no banner, prompt or
// pause, until the end of the input.
//
// Exit status: 0; 1 when the answers could not be written (said on
// standard error).
//
// The line is read with the expression entry mode and evaluated with the
// out-of-band entry, so that every value shows as a value: 12345678, the
// toolkit's error sentinel, is also a result a player may well get.

#include "app/suite.hpp"
#include "toolkit.h"
#include <tirandelle/latin1_text.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The player's texts, in one place: written in UTF-8 so that grep finds
// them, stored as the Latin-1 bytes every text of the suite is (converted
// at compile time) and converted by putsacc on the way out.
namespace texts {

using tirandelle::operator""_latin1;

// The window's title and banner.
constexpr const char *title = "Calculette";
constexpr const char *banner = "Calculette de table de jeu"_latin1.data();
// The introduction fits one line of the 80-column window, with the
// cursor's column to spare.
constexpr const char *introduction =
    "Formule sans Maj, puis Entrée ; les flèches rappellent les précédentes.\n"_latin1.data();
constexpr const char *rien = "Rien à calculer.\n"_latin1.data();
// Results beyond the float range: infinity and NaN are no numbers a player
// can use.  NaN comes only from such results meeting (an infinity minus
// itself, or times zero): a division by zero is an error of its own.
constexpr const char *trop_grand = "Résultat hors de portée : plus de 3.4e38.\n"_latin1.data();
constexpr const char *trop_petit = "Résultat hors de portée : moins de -3.4e38.\n"_latin1.data();
constexpr const char *indetermine = "Résultat indéterminé : un nombre ou un calcul dépasse 3.4e38.\n"_latin1.data();

// --help: its only option besides --version.
constexpr const char *aide[] = {
    "Usage : calculette [--help | --version]\n"_latin1.data(),
    "Calcule les formules tapées sans Maj sur un clavier AZERTY : la rangée du\n"_latin1.data(),
    "haut donne les chiffres, sauf ( et - ; ) ferme, = donne +, : donne /, la\n"_latin1.data(),
    "virgule le point décimal ; les flèches rappellent les formules, q quitte.\n"_latin1.data(),
    "Les formules données sur l'entrée standard (un tube, un fichier) sont\n"_latin1.data(),
    "calculées une par ligne, une réponse par ligne, sans pause.\n"_latin1.data(),
    "\n"_latin1.data(),
    "  --help     affiche cette aide\n"_latin1.data(),
    "  --version  affiche le programme, la suite et sa version\n"_latin1.data(),
    "\n"_latin1.data(),
    "Statut : 0 ; 1 si la sortie ne peut pas être écrite.\n"_latin1.data(),
};

}  // namespace texts

// The shortest text that reads back as the same float: 0.1+0.2 shows 0.3,
// 1/3 shows 0.33333334, 16777216 shows in full.
void show_result(float value) {
    if (std::isnan(value)) {
        putsacc(texts::indetermine);
        return;
    }
    if (std::isinf(value)) {
        putsacc(value > 0 ? texts::trop_grand : texts::trop_petit);
        return;
    }
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text - 1, value);
    *(ec == std::errc{} ? end : text) = '\0';
    std::printf("= %s\n", text);
}

// An error: its message, then the pause, as the suite's tools show them
// (the division's message has a line of its own before the dots).
void show_error(const resultat_calc &r) {
    putsacc(r.message);
    if (r.code == CALC_DIVISION_PAR_ZERO) std::putchar('\n');
    // The pause ends on the player's Enter and takes what was typed at the
    // dots with it; whatever was typed or pasted after that Enter is kept
    // for the next entry.
    (void)Pause_entree();
}

// One line of a stream, without its line end (LF, or CR LF) and its blanks; false at the
// end of the input with nothing read.  A line of any length is read whole.
bool read_line(std::FILE *in, std::string &line) {
    line.clear();
    int c = 0;
    while ((c = std::getc(in)) != EOF && c != '\n') {
        // Blanks are skipped, as the keyboard entry skips them.
        if (c != ' ' && c != '\t') line += static_cast<char>(c);
    }
    if (c == EOF && line.empty()) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// Formulas from a pipe or a file: one answer per line, in order, each on a
// line of its own (an error's message too), until the end of the input or
// a line that starts with q.
int answer_lines() {
    std::string line;
    while (read_line(stdin, line)) {
        resultat_calc r;
        switch (evalue_calc(line.c_str(), &r)->code) {
        case CALC_VALEUR: show_result(r.valeur); break;
        case CALC_VIDE: putsacc(texts::rien); break;
        case CALC_QUITTER: return fin_sortie("calculette");
        default:
            putsacc(r.message);
            std::putchar('\n');
            break;
        }
    }
    return fin_sortie("calculette");
}

// Formulas come from a pipe or a file.  Anything else that is no terminal
// (/dev/null, as a desktop launcher gives it, or no input at all) is a
// start from the desktop: the window opens and the player types there.
bool input_is_lines() {
    struct stat st {};
    return fstat(STDIN_FILENO, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode));
}

void aide() {
    for (const char *l : texts::aide) putsacc(l);
}

}  // namespace

int main(int argc, char *argv[]) {
    tirandelle::suite::demarrer(argc, argv, {"calculette", aide});
    if (input_is_lines()) return answer_lines();
    Titre(argc, argv, texts::title, texts::banner, "F0");
    putsacc(texts::introduction);
    std::array<char, TOOLKIT_LIGNE_SIZE> ligne{};
    for (;;) {
        std::fputs("> ", stdout);
        std::fflush(stdout);
        // q quits from inside the entry: status 0, or 1 when the output was lost.
        nomajloc_interpret_calc(ligne.data(), 1);
        resultat_calc r;
        switch (evalue_calc(ligne.data(), &r)->code) {
        case CALC_VALEUR: show_result(r.valeur); break;
        case CALC_VIDE: putsacc(texts::rien); break;
        case CALC_QUITTER:
            return fin_sortie("calculette");  // the entry quits first; kept for a line that starts with q
        default: show_error(r); break;
        }
    }
}
