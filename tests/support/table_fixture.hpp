// SPDX-License-Identifier: MIT
// Test support for the table's tools: the characters their fights are
// played with, written as personnages.toml, and a table on a private folder
// with commands committed as combat commits them.  Shared by the tests, the
// fuzz targets and the benchmarks, so that a change to the roster's format
// is made once.
#pragma once

#include "table/regles/combat.hpp"
#include "table/fichiers/donnees.hpp"
#include "table/base/etat.hpp"
#include "table/fichiers/regles.hpp"

#include "temp_dir.hpp"

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Writes a file whole, bytes as given.
inline void ecrire(const std::filesystem::path &f, std::string_view texte) {
    std::ofstream o{f, std::ios::binary};
    o << texte;
}

// One entry of personnages.toml; pv as the file writes it (a number, or a
// dice formula in quotes).
struct personnage_toml {
    std::string_view nom, camp, pv;
    int defense, initiative;
};

// The hero and the goblin every fight of the tests starts with, equal in
// initiative bonus so that ties are met.
inline constexpr personnage_toml alderic{"Aldéric", "PJ", "30", 15, 2};
inline constexpr personnage_toml gobelin{"Gobelin", "PNJ", "7", 13, 2};

// The same character with other hit points.
constexpr personnage_toml avec_pv(personnage_toml p, std::string_view pv) {
    p.pv = pv;
    return p;
}

// The text of personnages.toml for these characters, in their order (the
// order that the "Ak" commands number).
inline std::string roster(std::initializer_list<personnage_toml> personnages) {
    std::string r = "\n";
    for (const personnage_toml &p : personnages) {
        r += "[[personnage]]\n";
        r += "nom = \"" + std::string{p.nom} + "\"\n";
        r += "camp = \"" + std::string{p.camp} + "\"\n";
        r += "pv = " + std::string{p.pv} + "\n";
        r += "defense = " + std::to_string(p.defense) + "\n";
        r += "initiative = " + std::to_string(p.initiative) + "\n";
    }
    return r;
}

// A table on a private folder: the files given written there (a file left
// out is missing, as on a new table), read, and the database opened;
// commands applied as combat applies them.
class table_locale {
public:
    struct fichiers {
        std::string_view personnages;
        std::optional<std::string_view> regles;
        std::optional<std::string_view> etats;
    };

    table_locale(std::string_view prefixe, const fichiers &f) : dossier{prefixe} {
        if (f.regles) ecrire(dossier.path() / "regles.toml", *f.regles);
        ecrire(dossier.path() / "personnages.toml", f.personnages);
        if (f.etats) ecrire(dossier.path() / "etats.toml", *f.etats);
        regles_ = table::lire_regles(dossier.path() / "regles.toml");
        personnages_ = table::lire_personnages(dossier.path() / "personnages.toml");
        etats_ = table::lire_etats(dossier.path() / "etats.toml");
        base = std::make_unique<table::Base>(dossier.path());
    }

    // The command applied in a transaction of the caller's.
    table::Effet jouer(table::Transaction &t, std::string_view ligne) const {
        return table::executer(t, table::lire_commande(ligne), table::Contexte{regles_, personnages_, etats_});
    }
    // The command as its own transaction, committed.
    table::Effet operator()(std::string_view ligne) {
        table::Transaction t{*base};
        table::Effet e = jouer(t, ligne);
        t.valider();
        return e;
    }

    temp_dir dossier;
    // Declared after the folder, so that it is closed before the folder goes.
    std::unique_ptr<table::Base> base;

private:
    table::Regles regles_;
    std::vector<table::Personnage> personnages_;
    std::vector<table::EtatDefini> etats_;
};

}  // namespace testsupport
