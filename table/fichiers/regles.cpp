// SPDX-License-Identifier: MIT
#include "table/fichiers/regles.hpp"

#include "table/socle/erreur.hpp"
#include "table/fichiers/fichier_toml.hpp"

#include <vector>

namespace table {

namespace {

// Maps a word to the enum by its index in mots: "max_plus_jet" is index 2 of
// detail_regles::critiques, so it gives DegatsCritiques::max_plus_jet. Each word array must
// therefore list its words in the enum's declaration order. A missing or unmatched word keeps
// defaut.
template <class E>
E choix(const std::optional<std::string> &mot, std::span<const std::string_view> mots, E defaut) {
    if (!mot) return defaut;
    for (std::size_t i = 0; i < mots.size(); ++i)
        if (*mot == mots[i]) return static_cast<E>(i);
    return defaut;
}

Regles depuis(const FichierToml &f) {
    // The permitted keys come from cles_regles. A key added there passes this check but must still
    // be read below.
    std::vector<std::string_view> cles;
    for (const auto &c : cles_regles) cles.push_back(c.cle);
    const toml::table &t = f.racine();
    f.verifier_cles(t, cles);
    Regles r;
    // Each default is the field's current value in r, so an absent key keeps the Regles default.
    r.initiative = choix(f.mot(t, "initiative", detail_regles::sens), detail_regles::sens, r.initiative);
    r.departage = choix(f.mot(t, "departage", detail_regles::departage), detail_regles::departage, r.departage);
    r.decompte_etats =
        choix(f.mot(t, "decompte_etats", detail_regles::decompte), detail_regles::decompte, r.decompte_etats);
    r.pv_temporaires =
        choix(f.mot(t, "pv_temporaires", detail_regles::pv_temp), detail_regles::pv_temp, r.pv_temporaires);
    r.degats_critiques =
        choix(f.mot(t, "degats_critiques", detail_regles::critiques), detail_regles::critiques, r.degats_critiques);
    if (auto texte = f.texte(t, "concentration")) {
        std::string erreur;
        r.concentration = FormuleDegats::lire(*texte, &erreur);
        // The formula's fault is reported at the line of the concentration node, with lire's
        // message and its position.
        if (!r.concentration) f.refuser(*t.get("concentration"), "concentration", erreur);
    }
    if (auto de = f.entier_ou_formule(t, "de_initiative")) r.de_initiative = *de;
    if (auto de = f.entier_ou_formule(t, "de_attaque")) r.de_attaque = *de;
    if (auto c = f.entier(t, "critique", 1, 1000000)) r.critique = static_cast<int>(*c);
    if (auto b = f.booleen(t, "plus_bas_rate")) r.plus_bas_rate = *b;
    if (auto b = f.booleen(t, "plus_haut_touche")) r.plus_haut_touche = *b;
    if (auto b = f.booleen(t, "jets_contre_la_mort")) r.jets_contre_la_mort = *b;
    if (auto de = f.entier_ou_formule(t, "de_contre_la_mort")) r.de_contre_la_mort = *de;
    if (auto d = f.entier(t, "difficulte_contre_la_mort", 1, 1000000))
        r.difficulte_contre_la_mort = static_cast<int>(*d);
    if (auto n = f.entier(t, "reussites_stable", 1, 100)) r.reussites_stable = static_cast<int>(*n);
    if (auto n = f.entier(t, "echecs_mort", 1, 100)) r.echecs_mort = static_cast<int>(*n);
    return r;
}

}  // namespace

Regles lire_regles(const std::filesystem::path &fichier) {
    std::error_code ec;
    // The overload with an error_code gives false rather than throwing, so a missing file, or one
    // whose existence cannot be determined, yields the defaults.
    if (!std::filesystem::exists(fichier, ec)) return Regles{};
    return depuis(FichierToml{fichier});
}

Regles lire_regles_texte(std::string_view contenu, const std::filesystem::path &nom) {
    return depuis(FichierToml{contenu, nom});
}

}  // namespace table
