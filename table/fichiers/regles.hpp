// SPDX-License-Identifier: MIT
// The table's own rules (regles.toml): every key optional, each with its
// default.  The keys and their values are listed once, in cles_regles; the
// loader and the manual page's check both read that table.
#pragma once

#include "table/fichiers/formule.hpp"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace table {

enum class SensInitiative { decroissante, croissante };
enum class Departage { bonus, ordre };
enum class Decompte { fin_tour, debut_tour };
enum class PvTemporaires { plus_haut, cumul };
enum class DegatsCritiques { des_doubles, total_double, max_plus_jet };

struct Regles {
    SensInitiative initiative = SensInitiative::decroissante;
    Departage departage = Departage::bonus;
    Decompte decompte_etats = Decompte::fin_tour;
    PvTemporaires pv_temporaires = PvTemporaires::plus_haut;
    std::optional<FormuleDegats> concentration;  // none: no reminder
    std::string de_initiative = "1d20";
    std::string de_attaque = "1d20";
    int critique = 20;
    DegatsCritiques degats_critiques = DegatsCritiques::des_doubles;
    bool plus_bas_rate = true;     // the lowest natural roll always misses
    bool plus_haut_touche = true;  // the highest natural roll always hits
    // Characters (camp "PJ") at 0 hit points roll against death.
    bool jets_contre_la_mort = true;
    std::string de_contre_la_mort = "1d20";
    int difficulte_contre_la_mort = 10;
    int reussites_stable = 3;  // successes that make the character stable
    int echecs_mort = 3;       // failures that kill
};

// One key of regles.toml: its words (the first is the default) or, for a
// number, a formula or true/false, its default as text ("" for none).
struct CleRegle {
    std::string_view cle;
    std::span<const std::string_view> mots;  // empty: not a word
    std::string_view defaut;
    std::string_view role;  // a line of description, for the docs
};

namespace detail_regles {
inline constexpr std::string_view sens[] = {"decroissante", "croissante"};
inline constexpr std::string_view departage[] = {"bonus", "ordre"};
inline constexpr std::string_view decompte[] = {"fin_tour", "debut_tour"};
inline constexpr std::string_view pv_temp[] = {"plus_haut", "cumul"};
inline constexpr std::string_view critiques[] = {"des_doubles", "total_double", "max_plus_jet"};
}  // namespace detail_regles

inline constexpr CleRegle cles_regles[] = {
    {"initiative", detail_regles::sens, "decroissante", "sens de l'ordre d'initiative"},
    {"departage", detail_regles::departage, "bonus", "ordre des égalités d'initiative"},
    {"decompte_etats", detail_regles::decompte, "fin_tour", "moment où la durée des états baisse"},
    {"pv_temporaires", detail_regles::pv_temp, "plus_haut", "PV temporaires reçus quand il en reste"},
    {"concentration", {}, "", "difficulté du jet de concentration selon les dégâts"},
    {"de_initiative", {}, "1d20", "dé d'initiative, ajouté au bonus"},
    {"de_attaque", {}, "1d20", "dé d'attaque"},
    {"critique", {}, "20", "jet naturel à partir duquel une attaque est critique"},
    {"degats_critiques", detail_regles::critiques, "des_doubles", "dégâts d'un coup critique"},
    {"plus_bas_rate", {}, "true", "le plus petit jet naturel rate toujours"},
    {"plus_haut_touche", {}, "true", "le plus grand jet naturel touche toujours"},
    {"jets_contre_la_mort", {}, "true", "un PJ à 0 PV fait des jets contre la mort à son tour"},
    {"de_contre_la_mort", {}, "1d20", "dé du jet contre la mort"},
    {"difficulte_contre_la_mort", {}, "10", "jet contre la mort réussi à partir de ce nombre"},
    {"reussites_stable", {}, "3", "réussites qui rendent le PJ stable"},
    {"echecs_mort", {}, "3", "échecs qui le tuent"},
};

// Reads the rules; a missing file gives the defaults.  Throws Erreur
// (file, line, key) for a file that does not parse, an unknown key or a
// bad value.
Regles lire_regles(const std::filesystem::path &fichier);
// The same from a text (tests, fuzzing).
Regles lire_regles_texte(std::string_view contenu, const std::filesystem::path &nom);

}  // namespace table
