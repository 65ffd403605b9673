// SPDX-License-Identifier: MIT
// The commands of combat, as typed in its window's fight entry mode or given on
// the command line (c a combatant's number on screen, k an entry's number,
// V an integer or a dice formula):
//   A  Ak  xAk      the roster; entry k joins; x of entry k join as a group
//   cnV  n          c's initiative is V; roll every missing one
//   s               next turn
//   c-V  c+V  c++V  damage, healing, temporary hit points
//   -V  c-          damage rolled once and kept pending; applied to c
//   m  cmk  cmk+D  cm-k   conditions: list, put on c (for D rounds), removed
//   cr              c leaves the fight
//   cg              c leaves its group (its initiative its own from then on)
//   cj  cjN         c's death saving throw: rolled, or the physical roll N
//   ci              c's whole line, the roster's notes included
//   p  P            undo, redo
// G, I, J, M, N, R and S typed in upper case read as their lower case letters; the
// blanks are ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace table {

enum class Genre {
    annuler,            // p
    retablir,           // P
    liste_personnages,  // A
    rejoindre,          // Ak, xAk
    initiative,         // cnV
    jets_initiative,    // n
    tour_suivant,       // s
    degats,             // c-V
    degats_attente,     // -V
    appliquer_attente,  // c-
    soins,              // c+V
    pv_temporaires,     // c++V
    liste_etats,        // m
    poser_etat,         // cmk, cmk+D
    retirer_etat,       // cm-k
    retrait,            // cr
    hors_groupe,        // cg
    jet_mort,           // cj, cjN
    fiche,              // ci
};

struct Commande {
    Genre genre = Genre::annuler;
    int c = 0;                 // the combatant
    int k = 0;                 // the entry of the roster or of the conditions
    int x = 1;                 // how many join
    std::optional<int> duree;  // rounds of a condition
    std::string valeur;        // V: an integer or a dice formula (checked)
    std::string texte;         // the command as given, without blanks
};

// Largest number a command takes (a combatant, an entry, a value).
inline constexpr int nombre_max = 1'000'000;
// Largest group that joins at once.
inline constexpr int groupe_max = 100;

// Reads one command; throws ErreurCommande (French: why) when it does not
// parse.  Numbers naming nobody are found when it is applied.
Commande lire_commande(std::string_view ligne);

}  // namespace table
