// SPDX-License-Identifier: MIT
// The table's weapons (armes.toml) and the weapon chooser's commands.
//
// armes.toml holds [[arme]] tables, numbered from 1 in the order of the
// file:
//   nom               text, required
//   type              "mêlée" or "distance", required
//   degats            a dice formula ("1d8+3") or an integer, required
//   bonus             integer, to hit, required
//   degats_deux_mains a dice formula or an integer
//   critique          the natural roll from which this weapon crits (else the rules')
//   portee            text or integer
//   proprietes        a list of words
//   notes             text
// Any other key, a missing one or a value of the wrong kind is refused with
// the file, the line and the key.
#pragma once

#include "table/regles/arme.hpp"
#include "table/regles/attaque.hpp"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace table {

std::string_view texte_type(type_arme t);  // "mêlée", "distance"

// A weapon with its damage worked out by the rules.
struct arme_prete {
    arme a;
    degats_arme degats;
    std::optional<degats_arme> deux_mains;
};

// Reads and checks a weapons file against the rules (crit thresholds,
// damage forms).  Throws Erreur with the file, line and key.
std::vector<arme_prete> lire_armes(const std::filesystem::path &fichier, const regles_attaque &regles);
// The same from a text, `nom` standing for the file in messages.
std::vector<arme_prete> lire_armes_texte(std::string_view texte, std::string_view nom, const regles_attaque &regles);

// How a weapon fares against a defence.
struct evaluation {
    int numero = 0;
    std::optional<double> chance;   // of a hit (crits included); none without a defence
    std::optional<double> moyenne;  // expected damage per attack; none without a defence
    double moyenne_touche = 0;      // mean damage of an ordinary hit
    bool exacte = true;
};
evaluation evaluer(const arme_prete &a, std::optional<int> defense, const regles_attaque &regles);

// The weapons of one type ranked best first: by expected damage per attack
// against the defence, or, without one, by the mean damage of a hit; ties
// by number.
std::vector<evaluation> classer_armes(std::span<const arme_prete> armes, type_arme type, std::optional<int> defense,
                                      const regles_attaque &regles);

// ---------------------------------------------------------------------------
// The weapon chooser's line, typed in the weapon entry mode (digits, a, d,
// m, and s at the start of the line) or given on the command line:
//
//   ligne := ""            every weapon, with its odds
//          | nombre        weapon k's whole record
//          | "m" | "d"     melee / ranged weapons ranked
//          | "a" [nombre]  the adversary's defence is D (none without D)
//          | "s" [nombre]  weapon k becomes the current one (none without k)
// ---------------------------------------------------------------------------
std::span<const forme_saisie> grammaire_armes();

enum class commande_armes { liste, fiche, melee, distance, defense, courante };
struct saisie_armes {
    commande_armes commande = commande_armes::liste;
    std::optional<int> valeur;
    bool operator==(const saisie_armes &) const = default;
};
struct lecture_armes {
    std::optional<saisie_armes> saisie;
    std::optional<erreur_saisie> erreur;
};
lecture_armes lire_commande_armes(std::string_view ligne);

}  // namespace table
