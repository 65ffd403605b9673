// SPDX-License-Identifier: MIT
// The calculator's texts, exactly as they are printed, before conversion
// for the terminal.  Written in UTF-8 here and stored in Latin-1 (converted
// at compile time, detail/text/latin1_text.hpp); they reach callers of
// evalue_calc that way; interpret_calc sends the accented ones through acc
// or putsacc.
#pragma once

#include "detail/text/latin1_text.hpp"

namespace toolkit::detail::calc_texts {

// With the symbol as the single byte it is (interpret_calc prints it so,
// unconverted); no newline.
inline constexpr latin1_literal symbole_inconnu{"Erreur: le symbole %c n'est pas reconnu"};
// With the counts of '(' and ')' and the word below at both places;
// interpret_calc prints the word converted by acc, once for each place; no
// newline.
inline constexpr latin1_literal parentheses_comptes{"Erreur: %d %s ouvertes, %d %s fermees"};
inline constexpr latin1_literal parentheses_mot{"parenthèses"};
// interpret_calc prints it with puts: followed by a newline.
inline constexpr latin1_literal division_par_zero{"Erreur: Division par 0 !!!"};
// interpret_calc prints these with putsacc; no newline, so the pause's dots
// end the line like the others.
inline constexpr latin1_literal trop_longue{"Erreur: expression trop longue (254 caractères au plus)"};
inline constexpr latin1_literal incomplete{"Erreur: expression incomplète"};
inline constexpr latin1_literal operateur_manquant{"Erreur: opérateur manquant"};
inline constexpr latin1_literal parenthese_avant{"Erreur: parenthèse fermée avant d'être ouverte"};

}  // namespace toolkit::detail::calc_texts
