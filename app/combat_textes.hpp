// SPDX-License-Identifier: MIT
// The texts of combat (UTF-8), in one place: its help, its window's title
// and reminder, and what it says; "{}" stands for each value, in order.
#pragma once

#include <string_view>

namespace combat_textes {

// aide() prints these one per line, then the options through aide_options, then aide_fin.
inline constexpr std::string_view aide[] = {
    "Usage : combat [--table DOSSIER] [--graine N] [--json] [COMMANDE...]",
    "        combat [--table DOSSIER] --nouveau | --historique | --verifier | --aide",
    "Tient le combat : qui y est, l'ordre d'initiative, le tour, les PV et les états.",
    "Sans commande, ouvre sa fenêtre et lit les commandes tapées (q pour quitter) ;",
    "avec des commandes, les applique comme tapées, affiche le tableau et s'arrête.",
    "Chaque commande est enregistrée avant que son effet soit montré : rien ne se perd.",
    "",
    "Commandes (c : numéro d'un combattant, V : nombre ou formule de dés) :",
    "  A  Ak  xAk     liste des personnages ; l'entrée k entre ; x de l'entrée k",
    "  cnV  n         initiative de c ; jette toutes les initiatives manquantes",
    "  s              tour suivant (round, durée des états, rappels)",
    "  c-V  c+V       dégâts (PV temporaires d'abord) ; soins (jusqu'au maximum)",
    "  c++V           PV temporaires, selon les règles",
    "  -V  c-         dégâts lancés une fois et mis en attente ; appliqués à c",
    "  m  cmk  cmk+D  liste des états ; état k sur c (pour D rounds)",
    "  cm-k  cr       retire l'état k de c ; c quitte le combat",
    "  cg  ci         c quitte son groupe ; tout sur c, notes comprises",
    "  cj  cjN        jet contre la mort de c (PJ à 0 PV) : lancé, ou jet physique N",
    "  p  P           annule la dernière commande (jusqu'au début) ; la rétablit",
};
// One line for each option that only combat has, handed to aide_options between the usage and the
// status lines.
inline constexpr std::string_view options[] = {
    "  --json           affiche l'état pour les scripts au lieu du tableau",
    "  --nouveau        clôt le combat (gardé) et en commence un vide",
    "  --historique     liste les combats de la table",
    "  --verifier       lit toute la base pour y chercher un dommage",
};
inline constexpr std::string_view aide_fin[] = {
    "",
    "Statut : 0 ; 2 pour une option ou une commande refusée (rien n'est appliqué) ;",
    "1 si un fichier, la base ou la sortie fait défaut.",
};
// Takes the refused line or argument as typed, then the message of its ErreurCommande.
inline constexpr std::string_view refusee = "commande « {} » refusée : {}";
inline constexpr std::string_view nouveau = "nouveau combat commencé ; le précédent est gardé (combat --historique)";
// Takes the database file's path, shown once verifier has read the whole base without throwing.
inline constexpr std::string_view intacte = "la base {} est intacte : toutes ses pages ont été lues";
inline constexpr std::string_view historique_vide = "aucun combat pour l'instant";
// Seven values: a star for a fight with no end (a space otherwise), its id, its start, its end or
// en_cours, then its combatants, round and commands.
inline constexpr std::string_view historique_ligne = "{} {}  {} → {}  {} combattants, round {}, {} commandes";
inline constexpr std::string_view en_cours = "en cours";
// Heads the window's journal rule: "── ", this word, a space, and colonnes_ecran - 5 - its width
// in dashes. With 80 columns that is 68 dashes, 79 columns in all.
inline constexpr std::string_view journal = "Journal";
// Passed on through data(); the literal behind it ends in a null.
inline constexpr std::string_view titre_fenetre = "Combat";
inline constexpr char titre_banniere[] = "Combat : gestion des combattants";
}  // namespace combat_textes
