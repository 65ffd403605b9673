// SPDX-License-Identifier: MIT
// The texts of armes (UTF-8), in one place: its help, its window's title
// and reminder, and what it says; "{}" stands for each value, in order.
#pragma once

#include <string_view>

namespace armes_textes {

// Printed first by aide_grammaire; the weapon grammar's entries follow it, so its last line heads
// them.
inline constexpr std::string_view usage[] = {
    "Usage : armes [--table DOSSIER] [--json] [ENTREE...]",
    "Classe les armes de la table (armes.toml) par leurs dégâts moyens exacts par",
    "attaque contre la défense adverse, et choisit l'arme courante d'attaque.",
    "Sans entrée, ouvre sa fenêtre et lit les commandes tapées (q pour quitter) ;",
    "avec des entrées, les applique comme tapées, affiche et s'arrête.",
    "",
    "Entrées :",
};
inline constexpr std::string_view options[] = {
    "  --json           une ligne JSON : défense, arme courante et dernière liste",
};
inline constexpr std::string_view usage_fin[] = {
    "",
    "Statut : 0 ; 2 pour une option ou une entrée refusée (rien n'est changé) ;",
    "1 si un fichier, la base ou la sortie fait défaut.",
};
// Passed to the window as a C string through data(), which works because a view of a literal ends
// in a null character.
inline constexpr std::string_view titre_fenetre = "Armes";
inline constexpr char titre_banniere[] = "Armes : le choix de l'arme";
// Shown by the window as a reminder of the entry forms; the commands it names are read by the
// weapon grammar.
inline constexpr std::string_view rappel[] = {
    "k fiche de l'arme k ; m armes de mêlée, d à distance, la meilleure d'abord ;",
    "a15 défense adverse 15 ; s2 l'arme 2 devient l'arme courante d'attaque",
};
// Filled by verifier with the number asked and the count of weapons: s9 with three weapons gives
// "pas d'arme 9 : armes.toml en a 3".
inline constexpr std::string_view pas_d_arme = "pas d'arme {} : armes.toml en a {}";
inline constexpr std::string_view aucune_arme = "armes.toml n'a aucune arme";
inline constexpr std::string_view defense_hors = "la défense va de 0 à {}";
// Both slots are already texts: a number or defense_inconnue, then arme_nommee or sans_arme.
inline constexpr std::string_view etat = "Défense adverse : {} ; arme courante : {}";
inline constexpr std::string_view defense_inconnue = "inconnue (a15 la fixe)";
inline constexpr std::string_view sans_arme = "aucune (s1 en choisit une)";
inline constexpr std::string_view arme_nommee = "{} {}";
inline constexpr std::string_view toutes = "Les armes de la table :";
inline constexpr std::string_view classees = "Armes {} contre la défense {}, la meilleure d'abord :";
inline constexpr std::string_view classees_sans_defense =
    "Armes {} par dégâts moyens d'un coup (défense inconnue : a15 la fixe) :";
inline constexpr std::string_view de_melee = "de mêlée";
inline constexpr std::string_view a_distance = "à distance";
inline constexpr std::string_view aucune_du_type = "  aucune arme {} dans armes.toml";
// tableau reads exactly these seven; the eighth column's header is par_attaque when a defence is
// known, par_coup otherwise.
inline constexpr std::string_view entetes[] = {"N°", "Arme", "Type", "Dégâts", "Bonus", "Crit.", "Toucher"};
inline constexpr std::string_view par_attaque = "Moyenne";
inline constexpr std::string_view par_coup = "Par coup";
// Shown in the hit column when an evaluation has no chance.
inline constexpr std::string_view inconnu = "—";
// Put before an average that is not exact, so it carries its own trailing space.
inline constexpr std::string_view environ = "≈ ";
inline constexpr std::string_view fiche = "Arme {} : {} ({})";
// The third slot is empty, or critique_regles when the weapon has no threshold of its own.
inline constexpr std::string_view fiche_bonus = "  bonus {}, critique dès {}{}";
inline constexpr std::string_view critique_regles = " (celui des règles)";
// Filled once for the weapon's damage and again for its two-handed damage: word, formula, average,
// critical form, critical average.
inline constexpr std::string_view fiche_degats = "  {} {}, en moyenne {} ; critique {}, en moyenne {}";
inline constexpr std::string_view degats_mot = "dégâts";
inline constexpr std::string_view deux_mains_mot = "à deux mains";
inline constexpr std::string_view fiche_portee = "  portée {}";
inline constexpr std::string_view fiche_proprietes = "  propriétés : {}";
inline constexpr std::string_view fiche_notes = "  notes : {}";
// The third slot is empty unless the critical chance is above zero; the fourth is empty or
// environ.
inline constexpr std::string_view fiche_chances = "  contre {} : toucher {}{}, dégâts moyens {}{} par attaque";
inline constexpr std::string_view fiche_critique = " (critique {})";
inline constexpr std::string_view fiche_sans_defense = "  défense adverse inconnue : a15 la fixe pour voir les chances";
// Used only when the critical formula's factor is 2.
inline constexpr std::string_view double_total = "2 × ({})";
inline constexpr std::string_view defense_posee = "Défense adverse : {}.";
inline constexpr std::string_view defense_effacee = "Défense adverse oubliée.";
inline constexpr std::string_view arme_posee = "Arme courante : {} {}.";
inline constexpr std::string_view arme_effacee = "Plus d'arme courante.";
}  // namespace armes_textes
