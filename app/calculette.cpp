// calculette: the suite's calculator.  Opens its own window when it has no
// terminal, draws its banner, then works out the formulas typed on the
// AZERTY keyboard (digits from the unshifted top row, operators from their
// own keys, earlier formulas back with the arrow keys) until q is pressed.

#include "toolkit.h"

#include <charconv>
#include <cstdio>
#include <system_error>

namespace {

// What the toolkit's evaluator returns besides values.
constexpr float empty_line = TOOLKIT_CALC_VIDE;
constexpr float error_shown = TOOLKIT_AUCUNE_VALEUR;

// The shortest text that reads back as the same float: 0.1+0.2 shows 0.3,
// 1/3 shows 0.33333334, 16777216 shows in full.
void show_result(float value) {
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text - 1, value);
    *(ec == std::errc{} ? end : text) = '\0';
    std::printf("= %s\n", text);
}

}  // namespace

int main(int argc, char *argv[]) {
    Titre(argc, argv, "Calculette", "Calculette de table de jeu", "F0");
    putsacc("Tapez une formule sans Maj, puis Entr\xe9" "e ; les fl\xe8" "ches rappellent les pr\xe9" "c\xe9" "dentes.\n");
    for (;;) {
        std::fputs("> ", stdout);
        std::fflush(stdout);
        // q quits from inside the entry, with status 0.
        const float value = interpret_calc("", 1);
        if (value == empty_line) {
            putsacc("Rien \xe0 calculer.\n");
        } else if (value == error_shown) {
            // The evaluator has shown its French message and paused; the
            // player's Enter has already moved the cursor to a new line.
        } else {
            show_result(value);
        }
    }
}
