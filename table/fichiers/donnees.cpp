// SPDX-License-Identifier: MIT
#include "table/fichiers/donnees.hpp"

#include "table/fichiers/fichier_toml.hpp"
#include "table/socle/textes.hpp"

#include <optional>

namespace table {

namespace {

// The one key allowed at the root of each file, so a stray top-level key is refused before any
// entry is read.
constexpr std::string_view racines_personnages[] = {"personnage"};
constexpr std::string_view racines_etats[] = {"etat"};

// A roster's or a list's name, refused when an entry above has it already:
// commands and the state name them.
template <class T>
std::string nom_nouveau(const FichierToml &f, const toml::table &t, const std::vector<T> &dessus) {
    // texte with obligatoire set returns a value or throws, so this dereference and t.get("nom")
    // below never meet an empty result.
    std::string nom = *f.texte(t, "nom", true);
    // Names are compared exactly: "Gob" twice refuses the second at its nom line, while "Gob" and
    // "gob" both pass.
    for (const auto &autre : dessus)
        if (autre.nom == nom) f.refuser(*t.get("nom"), "nom", remplir(textes::nom_double, {nom}));
    return nom;
}

std::vector<Personnage> personnages(const FichierToml &f) {
    f.verifier_cles(f.racine(), racines_personnages);
    std::vector<Personnage> r;
    for (const toml::table *t : f.tables("personnage")) {
        f.verifier_cles(*t, cles_personnage);
        Personnage p;
        p.nom = nom_nouveau(f, *t, r);
        // mot refuses a camp other than PJ or PNJ but gives nullopt when the key is absent; texte
        // with obligatoire then turns that absence into a missing-key error.
        if (!f.mot(*t, "camp", camps)) f.texte(*t, "camp", true);
        p.camp = *f.texte(*t, "camp", true);
        p.pv = *f.entier_ou_formule(*t, "pv", true);
        // The range check keeps the value within what an int can hold before the cast.
        p.defense = static_cast<int>(*f.entier(*t, "defense", -1000, 1000, true));
        p.initiative = static_cast<int>(*f.entier(*t, "initiative", -1000, 1000, true));
        // An absent note gives an empty string, but notes = "" is refused by texte as empty.
        p.notes = f.texte(*t, "notes").value_or("");
        r.push_back(std::move(p));
    }
    return r;
}

std::vector<EtatDefini> etats(const FichierToml &f) {
    f.verifier_cles(f.racine(), racines_etats);
    std::vector<EtatDefini> r;
    for (const toml::table *t : f.tables("etat")) {
        f.verifier_cles(*t, cles_etat);
        EtatDefini e;
        e.nom = nom_nouveau(f, *t, r);
        e.description = f.texte(*t, "description").value_or("");
        e.concentration = f.booleen(*t, "concentration").value_or(false);
        r.push_back(std::move(e));
    }
    return r;
}

// The error_code form returns false instead of throwing when the path cannot be checked, so such a
// file counts as absent and gives an empty list.
bool existe(const std::filesystem::path &f) {
    std::error_code ec;
    return std::filesystem::exists(f, ec);
}

}  // namespace

std::vector<Personnage> lire_personnages(const std::filesystem::path &fichier) {
    if (!existe(fichier)) return {};
    return personnages(FichierToml{fichier});
}
// There is no existence check: the text is parsed as given, and nom only labels messages.
std::vector<Personnage> lire_personnages_texte(std::string_view contenu, const std::filesystem::path &nom) {
    return personnages(FichierToml{contenu, nom});
}
std::vector<EtatDefini> lire_etats(const std::filesystem::path &fichier) {
    if (!existe(fichier)) return {};
    return etats(FichierToml{fichier});
}
std::vector<EtatDefini> lire_etats_texte(std::string_view contenu, const std::filesystem::path &nom) {
    return etats(FichierToml{contenu, nom});
}

}  // namespace table
