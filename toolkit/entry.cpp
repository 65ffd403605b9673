// SPDX-License-Identifier: MIT
// Keyboard entry: raw keys, the entry history and the entry modes, as
// adapters over the keyboard entry piece (detail/terminal/terminal_entry.hpp, which
// holds the terminal guard and its signal path) and the history piece
// (detail/entry/entry_history.hpp).

#include "toolkit.h"
#include "detail/entry/entry_history.hpp"
#include "detail/entry/entry_keys.hpp"
#include "detail/terminal/terminal_entry.hpp"

extern "C" int getch(void) { return toolkit::detail::read_key(); }

// ---------------------------------------------------------------------------
// Entry history.
// ---------------------------------------------------------------------------

extern "C" void init_historique_saisie(void) { toolkit::detail::history_clear(historique); }

extern "C" void ajout_historique(const char *texte) { toolkit::detail::history_record(historique, texte); }

extern "C" char *parcours_historique(int pas) { return toolkit::detail::history_browse(historique, pas); }

// ---------------------------------------------------------------------------
// Line editor and entry modes.
// ---------------------------------------------------------------------------

// Modes 1 to 7; any other number is the number mode, as it always was (the
// formula mode's own number is not reachable from here).
extern "C" char *nomajloc(char *saisie, int mode_saisie) {
    const bool known = mode_saisie >= 1 && mode_saisie <= toolkit::detail::entry_mode_count;
    return toolkit::detail::run_entry(saisie, known ? mode_saisie : 1, historique);
}

extern "C" char *nomajloc_formule(char *saisie, int quitter) {
    return toolkit::detail::formula_entry(saisie, quitter, historique);
}

extern "C" int chiffre_lettre(int quitter) { return toolkit::detail::number_entry(chfunc, quitter, historique); }

namespace {
char *with_quit(char *saisie, int mode, int quitter) {
    return toolkit::detail::entry_with_quit(saisie, mode, quitter, historique);
}
}  // namespace

extern "C" char *nomajloc_des(char *saisie, int quitter) { return with_quit(saisie, 2, quitter); }
extern "C" char *nomajloc_attaque(char *saisie, int quitter) { return with_quit(saisie, 3, quitter); }
extern "C" char *nomajloc_calc(char *saisie, int quitter) { return with_quit(saisie, 4, quitter); }
extern "C" char *nomajloc_interpret_calc(char *saisie, int quitter) { return with_quit(saisie, 5, quitter); }
extern "C" char *nomajloc_gestion_combattant(char *saisie, int quitter) { return with_quit(saisie, 6, quitter); }
extern "C" char *nomajloc_choix_arme(char *saisie, int quitter) { return with_quit(saisie, 7, quitter); }
extern "C" char *nomajloc_combat(char *saisie, int quitter) {
    return toolkit::detail::fight_entry(saisie, quitter, historique);
}
