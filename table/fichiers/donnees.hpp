// SPDX-License-Identifier: MIT
// The roster (personnages.toml) and the conditions (etats.toml).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace table {

struct Personnage {
    std::string nom;
    std::string camp;  // "PJ" or "PNJ"
    std::string pv;    // an integer or a dice formula, rolled on joining
    int defense = 0;
    int initiative = 0;  // the bonus
    std::string notes;   // the game master's, shown by ci
};

struct EtatDefini {
    std::string nom;
    std::string description;
    bool concentration = false;  // its bearer keeps a spell going
};

// The keys of each file, once: for the loaders and the manual pages' check.
inline constexpr std::string_view cles_personnage[] = {"nom", "camp", "pv", "defense", "initiative", "notes"};
inline constexpr std::string_view camps[] = {"PJ", "PNJ"};
inline constexpr std::string_view cles_etat[] = {"nom", "description", "concentration"};

// Each throws Erreur (file, line, key) for a file that does not parse, an
// unknown key, a missing or bad value.  A missing file gives an empty list.
std::vector<Personnage> lire_personnages(const std::filesystem::path &fichier);
std::vector<Personnage> lire_personnages_texte(std::string_view contenu, const std::filesystem::path &nom);
std::vector<EtatDefini> lire_etats(const std::filesystem::path &fichier);
std::vector<EtatDefini> lire_etats_texte(std::string_view contenu, const std::filesystem::path &nom);

}  // namespace table
