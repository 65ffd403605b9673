// SPDX-License-Identifier: MIT
// The shared state the header declares, owned by the operations: the
// internal pieces never touch it, each operation hands them what they work
// in.

#include "toolkit.h"

// The shared scratch text.  Written by putsacc (the converted message), acc
// when a caller hands it chfunc (the calculator's word for brackets), Titre
// (the converted banner title), startxterm (the converted window title),
// Efface_char (its work area, so Local_user too), and chiffre_lettre and
// interpret_calc, whose line editor types into it.  Each reads it right after.
char chfunc[TOOLKIT_CHFUNC_SIZE];

// Written by ajout_historique (each finished non-empty line) and
// parcours_historique (the browse position); read by the line editor.
struct historique_saisie historique;

// The last block the toolkit allocated: written by getsdyn and tabch_dyn
// (each step of the line's growth) and linux_utf_to_iso (its copy), through
// the allocation check they hand it to, right after each allocation; a tool
// may store its own allocations there before calling Erreur(1).  Read only
// by Erreur.
char *ER = nullptr;
