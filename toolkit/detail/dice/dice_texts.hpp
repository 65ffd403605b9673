// SPDX-License-Identifier: MIT
// The dice unit's French texts: the faults, the word after a pool's total
// and the words of the law's chart.  The notation's help lines stand beside
// the tokens they explain, in detail/dice/dice_grammar.hpp.  Written in UTF-8 so
// that grep finds them as they are shown, stored as the Latin-1 bytes every
// toolkit text is (detail/text/latin1_text.hpp converts them at compile time).
#pragma once

#include "detail/text/latin1_text.hpp"

#include <array>
#include <string_view>

namespace toolkit::detail::dice {

using toolkit::detail::operator""_latin1;

// After the total of a formula that counts successes.
inline constexpr std::string_view succes_latin1 = " succès"_latin1;

namespace texts {

// The faults, in the order of enum fault (and of the public status codes).
inline constexpr std::array<std::string_view, 20> faults = {
    "aucune erreur"_latin1,
    "formule vide"_latin1,
    "caractère inattendu"_latin1,
    "nombre attendu"_latin1,
    "nombre de faces, % ou F attendu après d"_latin1,
    "nombre trop grand"_latin1,
    "nombre de dés hors limites (1 à 1000)"_latin1,
    "nombre de faces hors limites (2 à 1000000)"_latin1,
    "nombre de répétitions hors limites (1 à 1000)"_latin1,
    "plus de dés gardés ou écartés que de dés lancés"_latin1,
    "relance sans fin : toutes les faces la déclenchent"_latin1,
    "modificateur déjà donné pour ce terme"_latin1,
    "résultat hors limites (64 bits)"_latin1,
    "tampon trop petit pour le résultat"_latin1,
    "écriture impossible"_latin1,
    "division par zéro possible : le diviseur peut valoir 0"_latin1,
    "explosion sans fin : toutes les faces atteignent le seuil"_latin1,
    "parenthèse fermante attendue"_latin1,
    "plancher (min) au-dessus du plafond (max)"_latin1,
    "loi trop grande pour être calculée exactement"_latin1,
};
// For a status that is none of them.
inline constexpr std::string_view unknown_fault = "erreur inconnue"_latin1;

// The law's chart:
//   TEXT [# LABEL] " : loi exacte"
//   "moyenne M ; écart type S ; minimum A ; maximum B ; médiane D"
//   "total    chance    au moins", the first word right-aligned on the
//   totals' column, then one row per total, or per range "10 à 14".
inline constexpr std::string_view law_title = " : loi exacte\n"_latin1;
inline constexpr std::string_view law_mean = "moyenne "_latin1;
inline constexpr std::string_view law_deviation = " ; écart type "_latin1;
inline constexpr std::string_view law_minimum = " ; minimum "_latin1;
inline constexpr std::string_view law_maximum = " ; maximum "_latin1;
inline constexpr std::string_view law_median = " ; médiane "_latin1;
inline constexpr std::string_view law_range = " à "_latin1;
inline constexpr std::string_view law_total_column = "total"_latin1;
inline constexpr std::string_view law_other_columns = "    chance    au moins\n"_latin1;

}  // namespace texts

}  // namespace toolkit::detail::dice
