// SPDX-License-Identifier: MIT
// The rules of a fight, applied to a scene in memory: who joins, the order
// of initiative, turns and rounds, hit points and conditions.  The tables's
// rules (regles.toml) decide ties, the counting down of conditions,
// temporary hit points and concentration.
#pragma once

#include "table/regles/commande.hpp"
#include "table/fichiers/donnees.hpp"
#include "table/base/etat.hpp"
#include "table/fichiers/regles.hpp"

#include <string>
#include <vector>

namespace table {

struct Contexte {
    const Regles &regles;
    const std::vector<Personnage> &personnages;
    const std::vector<EtatDefini> &etats;
};

// What a command did: the lines shown to the user, and whether the fight
// changed (then journal is its line in the journal).
struct Effet {
    std::vector<std::string> lignes;
    bool change = false;
    std::string journal;
};

// A value rolled: an integer as it is, a formula through the dice.
struct Jet {
    long long total = 0;
    std::string detail;  // "8d6 : 3 5 ... = 28", or the number
};
Jet lancer_valeur(const std::string &valeur);

// Sorts the combatants into the order of play.
void ordonner(Scene &scene, const Regles &regles);

// Applies a command (not undo or redo) to the scene.  Throws ErreurCommande
// when it names no combatant or no entry, or cannot apply; the scene is then
// unchanged.
Effet appliquer(Scene &scene, const Commande &commande, const Contexte &contexte);

// What an attack leaves pending: its damage when it hit (critique: a
// critical hit among its rolls), nothing when it missed.  The lines say
// what changed: a miss that takes pending damage away, damage that
// replaces some that hit nobody.
Effet attente_d_attaque(Scene &scene, std::optional<long long> degats, bool critique, const std::string &source);

// Any command, undo and redo included, in a transaction of the table.
Effet executer(Transaction &transaction, const Commande &commande, const Contexte &contexte);

}  // namespace table
