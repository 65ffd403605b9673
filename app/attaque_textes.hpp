// SPDX-License-Identifier: MIT
// The texts of attaque (UTF-8), in one place: its help, its window's title
// and reminder, and what it says; "{}" stands for each value, in order.
#pragma once

#include <string_view>

namespace attaque_textes {

// Each entry is one line of the help, without its line end; an empty entry stands for a blank
// line.
inline constexpr std::string_view usage[] = {
    "Usage : attaque [--table DOSSIER] [--graine N] [--json] [ENTREE...]",
    "Résout des attaques selon les règles de la table : jet, total, défense, touché",
    "ou raté, dégâts ; avec la chance de toucher et les dégâts moyens de chacune.",
    "Les dégâts d'un coup au but restent en attente pour combat (c- les inflige).",
    "Sans entrée, ouvre sa fenêtre et lit les attaques tapées (q pour quitter) ;",
    "avec des entrées, les résout comme tapées, les affiche et s'arrête.",
    "",
    "Entrées (l'arme courante et la défense adverse se choisissent dans armes) :",
};
// The one option line that belongs to attaque alone, kept apart from the usage lines before it and
// the status lines after it.
inline constexpr std::string_view options[] = {
    "  --json           une ligne JSON : la liste des attaques, pour les scripts",
};
inline constexpr std::string_view usage_fin[] = {
    "",
    "Statut : 0 ; 2 pour une option ou une entrée refusée (rien n'est lancé ni",
    "changé) ; 1 si un fichier, la base ou la sortie fait défaut.",
};
inline constexpr std::string_view titre_fenetre = "Attaque";
// A char array rather than a string_view, so it keeps its terminating null wherever a C string is
// wanted.
inline constexpr char titre_banniere[] = "Attaque : les jets de la table";
// Each notation in the reminder is one that the entries accept; 6*5/15 repeats the 5/15 attack six
// times.
inline constexpr std::string_view rappel[] = {
    "5/15 bonus +5 contre 15 ; 14+5/15 dé physique ; A avantage, -A désavantage",
    "* dégâts de l'arme, *9 à la main (*9/2, *9*2) ; 6*5/15 six attaques ;",
    "Entrée : la même attaque ; l'arme et la défense se choisissent dans armes",
};
inline constexpr std::string_view rien_a_repeter = "aucune attaque à répéter";
inline constexpr std::string_view avec_avantage = " avec avantage";
inline constexpr std::string_view avec_desavantage = " avec désavantage";
inline constexpr std::string_view de_physique = "dé physique";
// Seven values in order: three terms before the equals sign, the total after it, then what follows
// "contre" and the outcome.
inline constexpr std::string_view une = "{} : {} {} {} = {} contre {} : {}";
inline constexpr std::string_view degats = ", {} dégâts";
inline constexpr std::string_view detail = "  dégâts : {}";
inline constexpr std::string_view chance = "  chance de toucher {}";
inline constexpr std::string_view chance_critique = " (critique {})";
// The two placeholders sit side by side. environ carries its own trailing space, so it can fill
// the first one and the mean the second.
inline constexpr std::string_view moyenne = ", dégâts moyens {}{} par attaque";
// Five values: one adjacent pair for each attack, a second adjacent pair for the group, and then
// the group's size.
inline constexpr std::string_view moyenne_foule = ", dégâts moyens {}{} ({}{} pour les {})";
inline constexpr std::string_view environ = "≈ ";
// Points the player to the c- command, which the combat help lists as applying the pending damage
// to combatant c.
inline constexpr std::string_view en_attente =
    "  {} dégâts en attente : « c- » dans combat les inflige au combattant c";
// The second placeholder directly follows "attaques", so avec_avantage and avec_desavantage begin
// with their own space.
inline constexpr std::string_view foule = "{} attaques{} à {} contre {} ({}) :";
inline constexpr std::string_view membre = "  {}. {} {} {} = {} : {}";
inline constexpr std::string_view bilan = "  touchées {} (critiques {}), ratées {} (échecs critiques {}), dégâts {}";
inline constexpr std::string_view source = "attaque {}";
inline constexpr std::string_view source_arme = "attaque {} : {}";
// Six values. The fourth and fifth are adjacent, so critique_des begins with its own comma to
// follow without a gap.
inline constexpr std::string_view courante = "Arme courante : {} {} ({}, {}{}) ; défense adverse : {}";
inline constexpr std::string_view critique_des = ", critique dès {}";
inline constexpr std::string_view sans_arme = "Aucune arme courante (s1 dans armes) ; défense adverse : {}";
inline constexpr std::string_view arme_disparue =
    "l'arme courante {} n'est plus dans armes.toml : aucune arme courante";
// It has no placeholder and stands where a defence value would go, quoting the reminder's 5/15
// notation.
inline constexpr std::string_view defense_a_taper = "à taper (5/15)";
}  // namespace attaque_textes
