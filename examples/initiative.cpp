// SPDX-License-Identifier: MIT
// initiative — the order of the combatants at the start of a fight.
//
//   initiative [--graine N] NOM...
//
// For each combatant named on the command line it asks for the Dexterity
// score, rolls 1d20 plus the score's modifier ((score - 10) / 2, rounded
// down) and shows the combatants from the highest roll to the lowest, the
// higher score first on a tie.
//
// In a terminal it opens with the suite's banner (in a window of its own
// when its output is not a terminal) and the scores are typed in the
// number entry mode: digits on the unshifted top row, Enter alone for 10,
// q to call the fight off.  When standard input is not a terminal it reads
// one score a line (a missing or unreadable one counts as 10) and draws no
// banner, so that it runs in scripts.  --graine N replays the same rolls.
//
// A C++ tool on the toolkit: the banner and window (Titre), an entry mode
// whose quit the tool handles itself (chiffre_lettre with its sentinels),
// dice (des_lancer), bounded lines (getsfix) and the display conversion
// (putsacc).  Saved in UTF-8, like its texts and the names it is given.
//
// Exit status: 0; 2 for a missing name or a refused option.

#include <tirandelle/toolkit.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct combattant {
    std::string nom;
    int dexterite = 10;
    long long jet = 0;
    std::string detail;  // the roll's line, Latin-1 as the toolkit gives it
};

int modificateur(int dexterite) {
    const int d = dexterite - 10;
    return d >= 0 ? d / 2 : -((1 - d) / 2);
}

// The score typed in the number entry mode.  The quit is handed back
// (quitter 0): the tool says so and ends the run itself.
int dexterite_au_clavier(const std::string &nom) {
    putsacc(("Dextérité de " + nom + " (Entrée : 10) : ").c_str());
    const int n = chiffre_lettre(0);
    if (n == TOOLKIT_QUITTER) {
        putsacc("Combat annulé.\n");
        std::exit(0);
    }
    // Enter alone gives the sentinel; a typed 12345678 would too, which no
    // score is.
    return n == TOOLKIT_AUCUNE_VALEUR ? 10 : n;
}

// The score of a line of standard input: at most 254 characters, the rest
// of a longer line read and dropped.
int dexterite_du_flux() {
    char ligne[TOOLKIT_LIGNE_SIZE] = "";
    getsfix(ligne, sizeof ligne);
    char *fin = nullptr;
    const long n = std::strtol(ligne, &fin, 10);
    return fin == ligne || n < 1 || n > 30 ? 10 : static_cast<int>(n);
}

// 1d20 plus the modifier, by the toolkit's dice: the formula is "1d20+3",
// "1d20-1" or "1d20".
void lancer(combattant &c) {
    const int mod = modificateur(c.dexterite);
    std::string formule = "1d20";
    if (mod != 0) formule += (mod > 0 ? "+" : "") + std::to_string(mod);
    char ligne[128];
    if (des_lancer(formule.c_str(), ligne, sizeof ligne, &c.jet, nullptr) == TOOLKIT_DES_OK) c.detail = ligne;
}

}  // namespace

int main(int argc, char *argv[]) {
    int premier = 1;
    if (argc > 2 && std::string{argv[1]} == "--graine") {
        char *fin = nullptr;
        const unsigned long graine = std::strtoul(argv[2], &fin, 10);
        if (*argv[2] == '\0' || *fin != '\0') {
            std::fputs("initiative : graine incorrecte\n", stderr);
            return 2;
        }
        des_graine(static_cast<unsigned>(graine));
        premier = 3;
    } else {
        Init_srand();
    }
    if (premier >= argc) {
        std::fputs("Usage : initiative [--graine N] NOM...\n", stderr);
        return 2;
    }

    const bool au_clavier = isatty(0) != 0;
    if (au_clavier) Titre(argc, argv, "Initiative", "Ordre d'initiative", "F0");

    std::vector<combattant> combat;
    for (int i = premier; i < argc; ++i) {
        combattant c;
        c.nom = argv[i];
        c.dexterite = au_clavier ? dexterite_au_clavier(c.nom) : dexterite_du_flux();
        lancer(c);
        combat.push_back(std::move(c));
    }
    std::stable_sort(combat.begin(), combat.end(), [](const combattant &a, const combattant &b) {
        return a.jet != b.jet ? a.jet > b.jet : a.dexterite > b.dexterite;
    });

    putsacc("Ordre d'initiative :\n");
    int rang = 0;
    for (const combattant &c : combat) {
        // The name (UTF-8) and the roll's line (Latin-1) pass through the
        // same conversion: each comes out right.
        const std::string ligne =
            std::to_string(++rang) + ". " + c.nom + " (Dex " + std::to_string(c.dexterite) + ") — " + c.detail + "\n";
        putsacc(ligne.c_str());
    }
    if (au_clavier) Pause();
    return fin_sortie("initiative");  // 1, said on standard error, when the output was lost
}
