// SPDX-License-Identifier: MIT
// The table's database across versions: a table made by combat's first
// released version (the fixture, kept as that program wrote it) opens in
// this one with its fights, its journal and its undo history intact; the
// file says what it is; a file this program cannot read is left untouched.
#include "table/socle/erreur.hpp"
#include "table/base/etat.hpp"
#include "table/base/schema.hpp"

#include "temp_dir.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace table;
namespace fs = std::filesystem;

// A whole file's bytes.
std::string contenu(const fs::path &f) {
    std::ifstream i{f, std::ios::binary};
    return {std::istreambuf_iterator<char>{i}, {}};
}

// A PRAGMA's value, read on a connection of its own.
long long pragma(const fs::path &f, const std::string &nom) {
    sqlite3 *db = nullptr;
    sqlite3_open_v2(f.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, ("PRAGMA " + nom).c_str(), -1, &st, nullptr);
    const long long v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
}

void poser_pragma(const fs::path &f, const std::string &reglage) {
    sqlite3 *db = nullptr;
    sqlite3_open(f.c_str(), &db);
    ASSERT_EQ(sqlite3_exec(db, ("PRAGMA " + reglage).c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

std::vector<std::string> noms(const Scene &s) {
    std::vector<std::string> r;
    for (const Combattant &c : s.combattants) r.push_back(c.nom);
    return r;
}

// A copy of the version-1 table: two fights, the second one going with a
// condition, pending damage, a defence and a weapon set by armes, a command
// undone and redone, and one undone (its redo still there).
class TableV1 : public ::testing::Test {
protected:
    TableV1() { fs::copy_file(fs::path{FIXTURES} / "table-v1.sqlite", fichier); }
    testsupport::temp_dir dossier{"table-v1"};
    fs::path fichier = dossier.path() / "combat.sqlite";
};

TEST_F(TableV1, OpensWithTheFightItsJournalAndItsUndoHistoryIntact) {
    ASSERT_EQ(pragma(fichier, "user_version"), 1);
    Base base{dossier.path()};
    EXPECT_EQ(pragma(fichier, "user_version"), schema::version_courante());
    EXPECT_EQ(pragma(fichier, "application_id"), schema::application);

    const Scene s = base.scene();
    EXPECT_EQ(s.round, 1);
    EXPECT_EQ(s.actif, 2);
    ASSERT_TRUE(s.degats);
    EXPECT_EQ(s.degats->valeur, 7);
    EXPECT_EQ(s.degats->source, "1d8 : 7 = 7");
    EXPECT_EQ(s.defense_adverse, 15);
    EXPECT_EQ(s.arme, 2);
    EXPECT_EQ(noms(s), (std::vector<std::string>{"Maëlle", "Aldéric", "Gobelin 1", "Gobelin 2"}));
    const Combattant &alderic = *s.trouver(1);
    EXPECT_EQ(alderic.initiative, 13);
    EXPECT_EQ(alderic.pv, 32);
    EXPECT_EQ(alderic.etats, (std::vector<EtatPorte>{{"Concentration", 3, true, true}}));
    EXPECT_EQ(s.trouver(3)->pv, 0);
    EXPECT_EQ(s.trouver(4)->pv, 1);
    EXPECT_EQ(s.trouver(4)->groupe, s.trouver(3)->groupe);
    EXPECT_EQ(s.prochain_numero, 5);

    const auto h = base.historique();
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].commandes, 6);
    EXPECT_EQ(h[0].combattants, 5);
    EXPECT_FALSE(h[0].fin.empty());
    EXPECT_EQ(h[1].commandes, 12);
    EXPECT_TRUE(h[1].fin.empty());
    const auto j = base.journal(2);
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0].commande, "arme courante : 2 Rapière");
    EXPECT_EQ(j[1].commande, "-1d8");

    // The command undone before the upgrade comes back; undo then walks
    // back to the start of the fight, through every kind of command.
    Transaction t{base};
    EXPECT_EQ(t.retablir(), "2+1");
    EXPECT_EQ(t.scene(), s);  // healing a full character changes nothing
    EXPECT_EQ(t.retablir(), std::nullopt);
    EXPECT_EQ(t.annuler(), "2+1");
    EXPECT_EQ(t.annuler(), "-1d8");
    EXPECT_FALSE(t.scene().degats);
    EXPECT_EQ(t.annuler(), "arme courante : 2 Rapière");
    EXPECT_EQ(t.scene().arme, std::nullopt);
    EXPECT_EQ(t.annuler(), "défense adverse : 15");
    EXPECT_EQ(t.scene().defense_adverse, std::nullopt);
    for (const char *c : {"s", "4-", "3-", "-2d6", "1m2+3", "n", "2A3", "A2"}) EXPECT_EQ(t.annuler(), c);
    EXPECT_EQ(noms(t.scene()), std::vector<std::string>{"Aldéric"});
    EXPECT_EQ(t.annuler(), "A1");
    EXPECT_TRUE(t.scene().combattants.empty());
    EXPECT_EQ(t.annuler(), std::nullopt);
    // And forward again to where it stood.
    for (int n = 0; n < 13; ++n) EXPECT_TRUE(t.retablir());
    t.valider();
    EXPECT_EQ(base.scene(), s);
}

TEST_F(TableV1, ANewCommandAfterTheUpgradeIsKeptAndUndoneLikeAnyOther) {
    Scene avant;
    {
        Base base{dossier.path()};
        avant = base.scene();
        Transaction t{base};
        Scene s = t.scene();
        s.trouver(1)->pv -= 5;
        t.enregistrer("1-5", "Aldéric subit 5 dégâts", s);
        t.valider();
    }
    Base base{dossier.path()};  // opened again: nothing more to migrate
    EXPECT_EQ(base.scene().trouver(1)->pv, 27);
    Transaction t{base};
    EXPECT_EQ(t.annuler(), "1-5");
    EXPECT_EQ(t.scene(), avant);
    EXPECT_EQ(t.retablir(), "1-5");
    EXPECT_EQ(t.retablir(), std::nullopt);  // the new command dropped the old redo of 2+1
}

TEST(TableSchema, ANewTableIsMadeAtTheLastVersionAndSaysWhatItIs) {
    testsupport::temp_dir d{"table-neuve"};
    { Base b{d.path()}; }
    EXPECT_EQ(pragma(d.path() / "combat.sqlite", "user_version"), schema::version_courante());
    EXPECT_EQ(pragma(d.path() / "combat.sqlite", "application_id"), schema::application);
    // Each version has its step, in order.
    const auto m = schema::migrations();
    for (std::size_t i = 0; i < m.size(); ++i) EXPECT_EQ(m[i].version, static_cast<int>(i) + 1);
}

// What this program cannot read is said, and the file stays byte for byte.
TEST(TableSchema, AFileFromANewerCombatOrAnotherProgramIsLeftUntouched) {
    const struct {
        const char *reglage;
        const char *attendu;
    } cas[] = {
        {"user_version = 999", "vient d'une version plus récente de combat (version 999)"},
        {"user_version = -1", "n'est pas une base de combat"},
        {"application_id = 1234", "n'est pas une base de combat"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.reglage);
        testsupport::temp_dir d{"table-etrangere"};
        const fs::path f = d.path() / "combat.sqlite";
        { Base b{d.path()}; }
        poser_pragma(f, c.reglage);
        const std::string avant = contenu(f);
        try {
            Base b{d.path()};
            ADD_FAILURE() << "opened";
        } catch (const Erreur &e) {
            EXPECT_NE(std::string{e.what()}.find(c.attendu), std::string::npos) << e.what();
        }
        EXPECT_EQ(contenu(f), avant);
    }
}

}  // namespace
