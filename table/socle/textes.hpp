// SPDX-License-Identifier: MIT
// The French texts of the table's library that more than one of its files
// or programs say (UTF-8); a text that one file alone says is in the `t`
// block at the top of that file.  "{}" stands for each value, filled in
// order by remplir.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace table {

// The model with each "{}" replaced by the next value.
std::string remplir(std::string_view modele, std::initializer_list<std::string_view> valeurs);

// A whole number with its sign always written: "+5", "-3", "+0".
std::string signe(long long v);

// A system error number as a French text (UTF-8): the toolkit's message_errno.
std::string texte_errno(int numero);

namespace textes {

// The folder and the files.
inline constexpr std::string_view pas_de_dossier =
    "aucun dossier pour la table : donnez --table DOSSIER, ou définissez TIRANDELLE_TABLE ou HOME";
inline constexpr std::string_view dossier_impossible = "le dossier de la table {} ne peut pas être créé : {}";
inline constexpr std::string_view copie_impossible = "l'exemple {} ne peut pas être copié en {} : {}";
inline constexpr std::string_view pas_un_dossier = "ce n'est pas un dossier";
inline constexpr std::string_view fichier_illisible = "{} : ne peut pas être lu : {}";
inline constexpr std::string_view toml_syntaxe = "{}, ligne {} : {}";
inline constexpr std::string_view toml_cle = "{}, ligne {}, clé « {} » : {}";
inline constexpr std::string_view cle_inconnue = "clé inconnue (clés permises : {})";
inline constexpr std::string_view cle_manquante = "{}, ligne {}, clé « {} » : manquante dans cette table";
inline constexpr std::string_view attendu_texte = "un texte entre guillemets est attendu";
inline constexpr std::string_view attendu_entier = "un nombre entier est attendu";
inline constexpr std::string_view attendu_booleen = "true ou false est attendu";
inline constexpr std::string_view attendu_entier_ou_formule = "un nombre entier ou une formule de dés est attendu";
inline constexpr std::string_view attendu_table = "une table est attendue";
inline constexpr std::string_view attendu_tables = "une liste de tables [[{}]] est attendue";
inline constexpr std::string_view valeur_parmi = "« {} » n'est pas permis (valeurs permises : {})";
inline constexpr std::string_view entier_entre = "{} n'est pas entre {} et {}";
inline constexpr std::string_view formule_fausse = "formule « {} » refusée en position {} : {}";
inline constexpr std::string_view texte_vide = "le texte est vide";
inline constexpr std::string_view nom_de_table = "nom de table incorrect (une clé est attendue après [)";
inline constexpr std::string_view caractere_controle = "caractère de contrôle interdit dans un fichier TOML";
inline constexpr std::string_view nom_double = "le nom « {} » est déjà pris plus haut";

// The database.
inline constexpr std::string_view base_pleine =
    "le disque est plein : rien n'a été enregistré et le combat est tel qu'avant ; libérez de la place puis "
    "recommencez";
inline constexpr std::string_view base_lecture_seule =
    "la table {} ne peut pas être écrite (dossier ou fichier en lecture seule ?) : rien n'a été enregistré";
inline constexpr std::string_view base_occupee =
    "la table est occupée par un autre programme depuis plus de {} s : rien n'a été enregistré, recommencez";
inline constexpr std::string_view base_ouverture = "la base {} ne peut pas être ouverte : {}";
inline constexpr std::string_view base_erreur = "erreur de la base {} : {}";
inline constexpr std::string_view base_abimee =
    "la base {} est abîmée : elle a été mise de côté sous le nom {} (elle n'est ni effacée ni modifiée). "
    "Relancez combat pour commencer une nouvelle table ; les fichiers TOML du dossier sont intacts";
inline constexpr std::string_view base_abimee_non_deplacee =
    "la base {} est abîmée et ne peut pas être mise de côté ({}) : elle n'est pas modifiée. Renommez-la "
    "puis relancez combat pour commencer une nouvelle table";
inline constexpr std::string_view base_trop_recente =
    "la base {} vient d'une version plus récente de combat (version {}) : elle n'est pas modifiée";
// The journal's lines for the values combat, attaque and armes share.
inline constexpr std::string_view journal_degats = "dégâts en attente : {} ({})";
inline constexpr std::string_view journal_defense = "défense adverse : {}";
inline constexpr std::string_view journal_defense_oubliee = "défense adverse oubliée";
inline constexpr std::string_view journal_arme = "arme courante : {} {}";
inline constexpr std::string_view journal_sans_arme = "plus d'arme courante";
inline constexpr std::string_view base_etrangere =
    "le fichier {} n'est pas une base de combat (il vient d'un autre programme) : il n'est pas modifié";

}  // namespace textes
}  // namespace table
