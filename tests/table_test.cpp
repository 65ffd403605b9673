// SPDX-License-Identifier: MIT
// The table's library in process: the folder and its example data, the
// TOML files and their French errors, the rules of a fight, and the
// database that keeps it (undo, redo, restart, two connections).
#include "table/combat.hpp"
#include "table/dossier.hpp"
#include "table/donnees.hpp"
#include "table/erreur.hpp"
#include "table/etat.hpp"
#include "table/regles.hpp"

#include "temp_dir.hpp"
#include "toolkit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace table;
namespace fs = std::filesystem;

void ecrire(const fs::path &f, std::string_view texte) {
    std::ofstream o{f, std::ios::binary};
    o << texte;
}

// The message of the Erreur that f throws ("" if none).
template <class F>
std::string erreur_de(F &&f) {
    try {
        f();
    } catch (const table::Erreur &e) {
        return e.what();
    }
    return "";
}

// A table on a private folder, with the roster, conditions and rules of the
// test, and commands applied as combat applies them.
class Table {
public:
    explicit Table(std::string_view regles = "") {
        ecrire(dossier.path() / "regles.toml", regles);
        ecrire(dossier.path() / "personnages.toml", R"(
[[personnage]]
nom = "Aldéric"
camp = "PJ"
pv = 30
defense = 15
initiative = 2
[[personnage]]
nom = "Gobelin"
camp = "PNJ"
pv = 7
defense = 13
initiative = 2
[[personnage]]
nom = "Ogre"
camp = "PNJ"
pv = 40
defense = 11
initiative = 5
)");
        ecrire(dossier.path() / "etats.toml", R"(
[[etat]]
nom = "Béni"
[[etat]]
nom = "Concentration"
concentration = true
)");
        regles_ = lire_regles(dossier.path() / "regles.toml");
        personnages_ = lire_personnages(dossier.path() / "personnages.toml");
        etats_ = lire_etats(dossier.path() / "etats.toml");
        base = std::make_unique<Base>(dossier.path());
    }

    Effet operator()(std::string_view ligne) {
        Transaction t{*base};
        Effet e = executer(t, lire_commande(ligne), Contexte{regles_, personnages_, etats_});
        t.valider();
        return e;
    }
    Scene scene() { return base->scene(); }
    std::vector<std::string> ordre() {
        std::vector<std::string> r;
        for (const auto &c : scene().combattants) r.push_back(c.nom);
        return r;
    }
    const Combattant &combattant(int n) {
        scene_ = scene();
        const Combattant *c = scene_.trouver(n);
        if (c == nullptr) throw std::runtime_error("pas de combattant " + std::to_string(n));
        return *c;
    }

    testsupport::temp_dir dossier{"table-test"};
    std::unique_ptr<Base> base;

private:
    Regles regles_;
    std::vector<Personnage> personnages_;
    std::vector<EtatDefini> etats_;
    Scene scene_;
};

TEST(Table, JoinsDamagesHealsAndUndoesBackToTheStart) {
    Table t;
    t("A1");
    t("3A2");
    EXPECT_EQ(t.ordre(), (std::vector<std::string>{"Aldéric", "Gobelin 1", "Gobelin 2", "Gobelin 3"}));
    t("2-5");
    EXPECT_EQ(t.combattant(2).pv, 2);
    t("2-5");
    EXPECT_EQ(t.combattant(2).pv, 0);
    EXPECT_TRUE(t.combattant(2).hors_combat());
    t("2+100");
    EXPECT_EQ(t.combattant(2).pv, 7);
    for (int i = 0; i < 5; ++i) t("p");
    EXPECT_TRUE(t.scene().combattants.empty());
    EXPECT_EQ(t("p").lignes.at(0), "rien à annuler : le combat est à son début");
}

}  // namespace
