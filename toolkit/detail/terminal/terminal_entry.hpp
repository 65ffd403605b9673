// SPDX-License-Identifier: MIT
// The keyboard entry piece: one raw key, and the entries of the line editor
// with the terminal held raw around them and given back however the process
// ends or stops.  The entry operations of the header are adapters over it.
#pragma once

struct historique_saisie;

namespace toolkit::detail {

// One byte of standard input with the terminal raw for that read alone
// (unless an entry holds it raw); EOF at the end of input, errno kept.
int read_key();

// One entry in `mode` (1 to the editor's mode count, or the formula mode),
// browsing and recording `history`; the line in `saisie`.
char *run_entry(char *saisie, int mode, historique_saisie &history);

// An entry in `mode` with the quit rule of the text modes: a q anywhere
// ends the program when `quitter`, or is handed back as "q...".
char *entry_with_quit(char *saisie, int mode, int quitter, historique_saisie &history);

// The formula entry: the quit rule counts before a label only.
char *formula_entry(char *saisie, int quitter, historique_saisie &history);
char *fight_entry(char *saisie, int quitter, historique_saisie &history);

// A number typed into `scratch`; TOOLKIT_QUITTER or TOOLKIT_AUCUNE_VALEUR.
int number_entry(char *scratch, int quitter, historique_saisie &history);

}  // namespace toolkit::detail
