// SPDX-License-Identifier: MIT
// What combat shows: the fight's table in 80 columns, aligned by the width
// each character takes on screen (accented names included), and the state
// as JSON for scripts.
#pragma once

#include "table/base/etat.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace table {

inline constexpr int colonnes_ecran = 80;

// The columns a UTF-8 text takes on a terminal.
int largeur(std::string_view utf8);
// The text cut ("…") or padded with blanks to exactly that width.
std::string ajuster(std::string_view utf8, int largeur_voulue);

struct OptionsEcran {
    bool couleurs = false;
    int lignes_combattants = 0;  // 0: all of them; otherwise a window that keeps the active one in view
};

// The title line, the column heads and one line per combatant.
std::vector<std::string> tableau(const Scene &scene, const OptionsEcran &options);

// The text in lines of at most that width, cut at blanks (a word longer
// than a line is cut where it must).
std::vector<std::string> plier(std::string_view utf8, int largeur_ligne);

// The one-line reminder of the commands.
std::string_view rappel_commandes();

// The state for scripts: round, active combatant, pending damage and the
// combatants with their conditions.
std::string json(const Scene &scene);

}  // namespace table
