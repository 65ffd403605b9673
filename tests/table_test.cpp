// SPDX-License-Identifier: MIT
// The table's library in process: the folder and its example data, the
// TOML files and their French errors, the rules of a fight, and the
// database that keeps it (undo, redo, restart, two connections).
#include "table/regles/combat.hpp"
#include "table/base/dossier.hpp"
#include "table/ecran/ecran.hpp"
#include "table/fichiers/donnees.hpp"
#include "table/socle/erreur.hpp"
#include "table/base/etat.hpp"
#include "table/fichiers/regles.hpp"
#include "table/socle/textes.hpp"

#include "table_fixture.hpp"
#include "temp_dir.hpp"
#include "toolkit.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace table;
namespace fs = std::filesystem;

using testsupport::ecrire;

// The message of the Erreur that f throws ("" if none).
template <class F>
std::string erreur_de(F &&f) {
    // Only table::Erreur is caught, so any other exception (such as the runtime_error from
    // Table::combattant) still reaches the test. A call that returns normally falls through to the
    // empty result, which the damaged-database and full-disk tests compare against.
    try {
        f();
    } catch (const table::Erreur &e) {
        return e.what();
    }
    return "";
}

// A table on a private folder, with the roster, conditions and rules of the
// test, and commands applied as combat applies them.
class Table : public testsupport::table_locale {
public:
    // An empty rules text is the default case of the initiative and condition tests. The roster
    // and both conditions are always the ones defined below.
    explicit Table(std::string_view regles = "")
        : table_locale{"table-test", {.personnages = personnages_toml, .regles = regles, .etats = etats_toml}} {}

    // The scene is read afresh from the database on each call, so it shows undo, redo, restarts
    // and writes made through another connection.
    Scene scene() { return base->scene(); }
    std::vector<std::string> ordre() {
        std::vector<std::string> r;
        for (const auto &c : scene().combattants) r.push_back(c.nom);
        return r;
    }
    // The reference points into scene_, which the next call overwrites, so callers read the field
    // at once. A number nobody holds throws std::runtime_error rather than an Erreur.
    const Combattant &combattant(int n) {
        scene_ = scene();
        const Combattant *c = scene_.trouver(n);
        if (c == nullptr) throw std::runtime_error("pas de combattant " + std::to_string(n));
        return *c;
    }

private:
    // Commands pick entries by position: A1 is Aldéric, A2 the goblin and A3 the Ogre. Its 40 is
    // the hit points that the pending-damage test subtracts from, and its 5 is the initiative
    // bonus the tie test relies on.
    inline static const std::string personnages_toml =
        testsupport::roster({testsupport::alderic, testsupport::gobelin, {"Ogre", "PNJ", "40", 11, 5}});
    // Conditions are picked by position too: "m1" places Béni and "m2" places Concentration, whose
    // flag is what makes the concentration reminders appear.
    static constexpr std::string_view etats_toml = R"(
[[etat]]
nom = "Béni"
[[etat]]
nom = "Concentration"
concentration = true
)";
    // Holds the copy that combattant() returns references into.
    Scene scene_;
};

// The numbers of the combatants in the order of play.
std::vector<int> numeros(const Scene &s) {
    std::vector<int> r;
    for (const auto &c : s.combattants) r.push_back(c.numero);
    return r;
}

// The goblin starts at 7 hit points: 7−5 gives 2, and a second 5 stops at 0 rather than −3. Five
// commands (A1, 3A2, two hits, one heal) mean five undos empty the scene, and a sixth has nothing
// left to undo.
TEST(Table, JoinsDamagesHealsAndUndoesBackToTheStart) {
    Table t;
    t("A1");
    // "3A2" adds three combatants from roster entry 2, named Gobelin 1 to 3 and numbered 2 to 4.
    t("3A2");
    EXPECT_EQ(t.ordre(), (std::vector<std::string>{"Aldéric", "Gobelin 1", "Gobelin 2", "Gobelin 3"}));
    t("2-5");
    EXPECT_EQ(t.combattant(2).pv, 2);
    t("2-5");
    EXPECT_EQ(t.combattant(2).pv, 0);
    EXPECT_TRUE(t.combattant(2).hors_combat());
    // A heal of 100 brings the goblin back only to its maximum of 7.
    t("2+100");
    EXPECT_EQ(t.combattant(2).pv, 7);
    for (int i = 0; i < 5; ++i) t("p");
    EXPECT_TRUE(t.scene().combattants.empty());
    EXPECT_EQ(t("p").lignes.at(0), "rien à annuler : le combat est à son début");
}

// Aldéric is added twice, as numbers 1 and 4. The Ogre (3) gets a bonus of 5, and the others 2.
TEST(Table, InitiativeOrderAndTiesFollowTheRules) {
    // Aldéric +2, Gobelin +2, Ogre +5: all three at 10, then one at 15.
    const struct {
        const char *regles;
        std::vector<int> attendu;
    } cas[] = {
        // Ties: the larger bonus first (the Ogre), then the tie roll, which
        // the test reads back rather than guesses.
        {"", {}},
        // Order of arrival among ties.
        {"departage = \"ordre\"", {4, 1, 2, 3}},
        // From the lowest: the three at 10 before the one at 15.
        {"initiative = \"croissante\"\ndepartage = \"ordre\"", {1, 2, 3, 4}},
    };
    // An empty expected order means the default rules, which are checked field by field after the
    // early continue.
    for (const auto &c : cas) {
        SCOPED_TRACE(c.regles);
        Table t{c.regles};
        t("A1");
        t("A2");
        t("A3");
        t("A1");
        // Numbers 1, 2 and 3 set at 10 and number 4 at 15 give two ordering groups: with "ordre"
        // the 15 comes first and the ties follow in arrival order, giving 4,1,2,3. With
        // "croissante" the 10s lead, giving 1,2,3,4.
        t("1n10");
        t("2n10");
        t("3n10");
        t("4n15");
        const Scene s = t.scene();
        if (!c.attendu.empty()) {
            EXPECT_EQ(numeros(s), c.attendu);
            continue;
        }
        ASSERT_EQ(s.combattants.size(), 4u);
        EXPECT_EQ(s.combattants[0].numero, 4);
        EXPECT_EQ(s.combattants[1].numero, 3);  // bonus 5 before bonus 2
        // The two remaining entries are Aldéric 1 and Aldéric 4 with equal bonuses, so only their
        // stored tie rolls decide the order. The test compares those rolls instead of predicting
        // them.
        const auto &a = s.combattants[2];
        const auto &b = s.combattants[3];
        EXPECT_EQ(a.bonus, b.bonus);
        EXPECT_GT(a.departage, b.departage) << "equal bonus: the larger tie roll first";
    }
}

TEST(Table, AGroupSharesOneInitiativeRollAndStaysTogether) {
    des_graine(7);
    Table t;
    t("A1");
    // Five goblins take numbers 2 to 6 and the Ogre takes 7. A bare "n" then rolls initiative for
    // everyone.
    t("5A2");
    t("A3");
    t("n");
    const Scene s = t.scene();
    std::optional<long long> init;
    std::vector<std::size_t> places;
    // Each goblin's initiative must equal the one seen before it, and the positions of all five in
    // the order are collected.
    for (std::size_t i = 0; i < s.combattants.size(); ++i) {
        const auto &c = s.combattants[i];
        ASSERT_TRUE(c.initiative.has_value());
        if (c.nom.starts_with("Gobelin")) {
            if (init) {
                EXPECT_EQ(*c.initiative, *init);
            }
            init = c.initiative;
            places.push_back(i);
        }
    }
    ASSERT_EQ(places.size(), 5u);
    // Five positions spanning exactly 4, for example 1 to 5, can only be consecutive, so no one
    // sits inside the group.
    EXPECT_EQ(places.back() - places.front(), 4u) << "the group is split";
    // A second group of the same entry goes on from the last number.
    t("2A2");
    EXPECT_TRUE(t.scene().trouver(8) != nullptr && t.scene().trouver(8)->nom == "Gobelin 6");
}

TEST(Table, TurnsSkipThoseOutAndCountRounds) {
    Table t;
    t("A1");
    t("A2");
    t("A3");
    // Initiatives of 20, 15 and 10 give the order Aldéric, goblin, Ogre.
    t("1n20");
    t("2n15");
    t("3n10");
    t("s");
    EXPECT_EQ(t.scene().round, 1);
    EXPECT_EQ(t.scene().actif, 1);
    // Seven damage takes the goblin's 7 hit points to 0, so its turn is passed over: actif goes
    // from 1 to 3, and after 3 it wraps back to 1, which starts round 2.
    t("2-7");  // the goblin is out
    t("s");
    EXPECT_EQ(t.scene().actif, 3);
    t("s");
    EXPECT_EQ(t.scene().actif, 1);
    EXPECT_EQ(t.scene().round, 2);
    // The one whose turn it is leaves: the next one plays.
    t("1r");
    EXPECT_EQ(t.scene().actif, 3);
    EXPECT_EQ(t.scene().trouver(1), nullptr);
}

TEST(Table, ConditionsCountDownAsTheRulesSay) {
    for (const bool debut : {false, true}) {
        SCOPED_TRACE(debut ? "debut_tour" : "fin_tour");
        Table t{debut ? "decompte_etats = \"debut_tour\"" : ""};
        t("A1");
        t("A3");
        t("1n20");
        t("2n10");
        t("s");  // round 1, Aldéric
        // "+2" and "+1" are durations in rounds. Aldéric receives his condition during his own
        // turn, and the Ogre before its first turn.
        t("1m1+2");
        t("2m1+1");
        // An absent value means the condition has been removed.
        auto rounds = [&](int n) -> std::optional<int> {
            const auto &e = t.combattant(n).etats;
            if (e.empty()) return std::nullopt;
            return e.front().rounds;
        };
        EXPECT_EQ(rounds(1), 2);
        // Each counts only its bearer's turns begun after it was placed:
        // Aldéric's, placed during his own turn, lasts his next two turns,
        // the Ogre's its next one.  After each s: (Aldéric, Ogre).
        using R = std::pair<std::optional<int>, std::optional<int>>;
        // With fin_tour, Aldéric's count drops only at the third and fifth "s" (the ends of his
        // turns begun after placement). The Ogre's condition is gone after the second "s".
        // debut_tour needs one extra "s" before each drop.
        const std::vector<R> fin_tour{
            {2, 1}, {2, std::nullopt}, {1, std::nullopt}, {1, std::nullopt}, {std::nullopt, std::nullopt}};
        const std::vector<R> debut_tour{
            {2, 1}, {2, 1}, {2, std::nullopt}, {1, std::nullopt}, {1, std::nullopt}, {std::nullopt, std::nullopt}};
        for (const R &attendu : debut ? debut_tour : fin_tour) {
            t("s");
            EXPECT_EQ(R(rounds(1), rounds(2)), attendu);
        }
        // Without a duration a condition stays until removed.
        t("1m1");
        for (int i = 0; i < 4; ++i) t("s");
        EXPECT_EQ(t.combattant(1).etats.size(), 1u);
        t("1m-1");
        EXPECT_TRUE(t.combattant(1).etats.empty());
        EXPECT_THROW(t("1m-1"), ErreurCommande);
    }
}

TEST(Table, TemporaryHitPointsComeFirstAndFollowTheRules) {
    const struct {
        const char *regles;
        long long temp_apres;  // 5 then 3 given
    } cas[] = {{"", 5}, {"pv_temporaires = \"cumul\"", 8}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.regles);
        Table t{c.regles};
        t("A1");
        t("1++5");
        t("1++3");
        EXPECT_EQ(t.combattant(1).pv_temp, c.temp_apres);
        // Temporary hit points absorb damage first. With 5 temporary, 10 damage takes 5 from
        // Aldéric's 30, leaving 25. With 8 temporary, the remaining 2 leave 28.
        t("1-10");
        EXPECT_EQ(t.combattant(1).pv_temp, 0);
        EXPECT_EQ(t.combattant(1).pv, 30 - (10 - c.temp_apres));
        t("1+100");
        EXPECT_EQ(t.combattant(1).pv, 30) << "healing never above the maximum";
    }
}

TEST(Table, ConcentrationCheckIsRemindedWithItsDifficulty) {
    Table t{"concentration = \"max(10, degats/2)\""};
    t("A1");
    t("A3");
    t("1m2");
    // Four damage gives 4/2 = 2, so max(10, 2) = 10. The result has two lines: the damage line and
    // the concentration reminder.
    const Effet petit = t("1-4");
    ASSERT_EQ(petit.lignes.size(), 2u);
    EXPECT_EQ(petit.lignes[1], "Aldéric se concentre : jet de concentration, difficulté 10");
    // Twenty-five damage gives 25/2 = 12 under integer division, which is above 10. The start of
    // the next turn then repeats both checks, difficulty 10 and difficulty 12.
    t("1-25");  // 22 left: the difficulty is half the damage
    const Effet tour = t("s");
    EXPECT_NE(std::find(tour.lignes.begin(), tour.lignes.end(),
                        "rappel : Aldéric fait un jet de concentration, difficulté 10"),
              tour.lignes.end());
    EXPECT_NE(std::find(tour.lignes.begin(), tour.lignes.end(),
                        "rappel : Aldéric fait un jet de concentration, difficulté 12"),
              tour.lignes.end());
    // Reminded once: the next turn has none.
    for (const auto &l : t("s").lignes) EXPECT_EQ(l.find("concentration"), std::string::npos) << l;
    // Without the rule, no reminder; without the condition, none either.
    Table sans;
    sans("A1");
    sans("1m2");
    EXPECT_EQ(sans("1-4").lignes.size(), 1u);
}

TEST(Table, PendingDamageIsRolledOnceAndAppliedTargetAfterTarget) {
    des_graine(11);
    Table t;
    t("A1");
    t("A3");
    t("A3");
    // A bare "-" on a target with nothing pending is refused.
    EXPECT_THROW(t("2-"), ErreurCommande);
    // With no target, the roll is kept as pending damage. Eight six-sided dice fall between 8 and
    // 48, and the same value then hits both Ogres, each stopping at 0.
    t("-8d6");
    const auto attente = t.scene().degats;
    ASSERT_TRUE(attente.has_value());
    EXPECT_GE(attente->valeur, 8);
    EXPECT_LE(attente->valeur, 48);
    t("2-");
    t("3-");
    EXPECT_EQ(t.combattant(2).pv, std::max(0LL, 40 - attente->valeur));
    EXPECT_EQ(t.combattant(3).pv, std::max(0LL, 40 - attente->valeur));
    // What attaque leaves pending is applied the same way.
    {
        // A Transaction opened directly on the base leaves damage pending the same way a command
        // does. Six damage against Aldéric's 30 leaves 24.
        Transaction tr{*t.base};
        poser_degats_en_attente(tr, 6, "attaque : épée longue");
        tr.valider();
    }
    t("1-");
    EXPECT_EQ(t.combattant(1).pv, 24);
    // A new turn drops it.
    t("s");
    EXPECT_FALSE(t.scene().degats.has_value());
}

TEST(Table, EveryKindOfCommandIsUndoneExactlyAndRedone) {
    des_graine(5);
    // A fight under way, then each command on it: undone, the fight is
    // exactly as before; redone, exactly as after.
    const char *commandes[] = {"A2",   "3A3",  "1n12", "n",     "s",    "2-5", "2+3",
                               "2++4", "-2d6", "2-",   "1m1+2", "1m-1", "1r",  "s"};
    Table t;
    t("A1");
    t("A2");
    t("2-6");
    t("1m1");
    for (const char *c : commandes) {
        SCOPED_TRACE(c);
        const Scene avant = t.scene();
        const Effet e = t(c);
        ASSERT_TRUE(e.change);
        const Scene apres = t.scene();
        EXPECT_NE(avant, apres);
        // One undo must restore exactly the earlier scene, and one redo exactly the later one.
        // Both are compared with the Scene's own equality.
        t("p");
        EXPECT_EQ(t.scene(), avant);
        t("P");
        EXPECT_EQ(t.scene(), apres);
    }
    // The shared values go through the journal too.
    const Scene avant = t.scene();
    {
        // Each validated transaction counts as one journal step, so two undos cancel both of them.
        Transaction tr{*t.base};
        poser_defense_adverse(tr, 17);
        tr.valider();
    }
    {
        Transaction tr{*t.base};
        poser_arme_courante(tr, 2, "Rapière");
        tr.valider();
    }
    EXPECT_EQ(t.scene().defense_adverse, 17);
    t("p");
    t("p");
    EXPECT_EQ(t.scene(), avant);
}

TEST(Table, UndoGoesBackToTheStartAlsoAfterARestartAndANewCommandDropsRedo) {
    Table t;
    t("A1");
    t("A3");
    t("1-5");
    t("s");
    const Scene apres = t.scene();
    // The program ends and starts again: the same fight, and its journal.
    t.base.reset();
    t.base = std::make_unique<Base>(t.dossier.path());
    EXPECT_EQ(t.scene(), apres);
    // These two undos cancel "s" and "1-5", so Aldéric is back to 30 hit points.
    t("p");
    t("p");
    EXPECT_EQ(t.combattant(1).pv, 30);
    t("A2");  // a new command: what was undone cannot come back
    EXPECT_EQ(t("P").lignes.at(0), "rien à rétablir");
    // After A2 the journal holds A1, A3 and A2, so three undos empty the scene.
    t("p");
    t("p");
    t("p");
    EXPECT_TRUE(t.scene().combattants.empty());
    EXPECT_EQ(t("p").lignes.at(0), "rien à annuler : le combat est à son début");
}

TEST(Table, ANewFightKeepsTheOldOneInTheHistory) {
    Table t;
    t("A1");
    t("A3");
    {
        // A new fight starts a fresh journal: undo stops at its beginning. The history keeps the
        // old fight with its 2 combatants and 2 commands and marks its end; the current fight has
        // no end yet.
        Transaction tr{*t.base};
        tr.nouveau_combat();
        tr.valider();
    }
    EXPECT_TRUE(t.scene().combattants.empty());
    EXPECT_EQ(t("p").lignes.at(0), "rien à annuler : le combat est à son début");
    const auto h = t.base->historique();
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].combattants, 2);
    EXPECT_EQ(h[0].commandes, 2);
    EXPECT_FALSE(h[0].fin.empty());
    EXPECT_TRUE(h[1].fin.empty());
}

TEST(Table, CommandsThatDoNotParseOrNameNobodyChangeNothing) {
    Table t;
    t("A1");
    const Scene avant = t.scene();
    // Each string must raise a command error and leave the scene unchanged. For example, with one
    // combatant, two conditions and three roster entries, "A9", "9-3" and "1m9" name nothing.
    for (const char *c : {"",    "x",   "1",     "A0",    "A9",    "0-3",           "9-3",    "1n",  "1-3q",
                          "1m",  "1m9", "1m1+",  "1m1+0", "101A2", "1-99999999999", "1-2d",   "1r2", "ss",
                          "1++", "nn",  "1n3d0", "--3",   "1--3",  "1+-2",          "1++-1d4"}) {
        SCOPED_TRACE(c);
        EXPECT_THROW(t(c), ErreurCommande);
        EXPECT_EQ(t.scene(), avant);
    }
}

TEST(Table, TwoConnectionsSeeEachOthersChangesAndLoseNone) {
    Table t;
    // A second Base opened on the same folder. Each side reads the other's writes: 9 pending
    // damage set here and applied through the table leaves Aldéric at 30 − 9 = 21.
    Base autre{t.dossier.path()};
    t("A1");
    EXPECT_EQ(autre.scene().combattants.size(), 1u);
    {
        Transaction tr{autre};
        poser_degats_en_attente(tr, 9, "attaque");
        tr.valider();
    }
    EXPECT_EQ(t.scene().degats->valeur, 9);
    t("1-");
    EXPECT_EQ(autre.scene().trouver(1)->pv, 21);
}

TEST(Table, BadTomlFilesNameTheFileTheLineAndTheKey) {
    const struct {
        const char *fichier;
        const char *contenu;
        const char *attendu;
    } cas[] = {
        {"regles.toml", "initiative = \"decroissante\"\ndepartage = \"hasard\"\n",
         "regles.toml, ligne 2, clé « departage » : « hasard » n'est pas permis (valeurs permises : bonus, ordre)"},
        {"regles.toml", "\n\ncritique = \"vingt\"\n",
         "regles.toml, ligne 3, clé « critique » : un nombre entier est attendu"},
        {"regles.toml", "couleur = 3\n", "regles.toml, ligne 1, clé « couleur » : clé inconnue"},
        {"regles.toml", "concentration = \"max(10, degats/\"\n", "regles.toml, ligne 1, clé « concentration » :"},
        {"regles.toml", "initiative = \n", "regles.toml, ligne 1 :"},
        {"regles.toml", "de_initiative = \"1d\"\n",
         "regles.toml, ligne 1, clé « de_initiative » : formule « 1d » refusée"},
        {"personnages.toml", "[[personnage]]\nnom = \"A\"\ncamp = \"PJ\"\npv = \"2d\"\ndefense = 1\ninitiative = 0\n",
         "personnages.toml, ligne 4, clé « pv » : formule « 2d » refusée"},
        {"personnages.toml", "[[personnage]]\nnom = \"A\"\ncamp = \"PJ\"\npv = 3\ninitiative = 0\n",
         "personnages.toml, ligne 1, clé « defense » : manquante"},
        {"personnages.toml", "[[personnage]]\nnom = \"A\"\ncamp = \"Héros\"\npv = 3\ndefense = 1\ninitiative = 0\n",
         "personnages.toml, ligne 3, clé « camp » : « Héros » n'est pas permis (valeurs permises : PJ, PNJ)"},
        {"personnages.toml",
         "[[personnage]]\nnom = \"A\"\ncamp = \"PJ\"\npv = 3\ndefense = 1\ninitiative = 0\nage = 3\n",
         "personnages.toml, ligne 7, clé « age » : clé inconnue"},
        {"etats.toml", "[[etat]]\nnom = \"Béni\"\n[[etat]]\nnom = \"Béni\"\n",
         "etats.toml, ligne 4, clé « nom » : le nom « Béni » est déjà pris plus haut"},
        {"etats.toml", "[[etat]]\nnom = \"Béni\"\nconcentration = \"oui\"\n",
         "etats.toml, ligne 3, clé « concentration » : true ou false est attendu"},
        {"etats.toml", "etat = 3\n", "etats.toml, ligne 1, clé « etat » : une liste de tables [[etat]] est attendue"},
        // Control characters, where toml++ would stop on an assertion.
        {"personnages.toml",
         "# ok\n[[\x17"
         "ersonnage]]\n",
         "personnages.toml, ligne 2 : caractère de contrôle interdit"},
        {"etats.toml", "[[etat]]\nnom = \"A\"\n[[\x01]]\n", "etats.toml, ligne 3 : caractère de contrôle interdit"},
        // A table's name that no key starts like, where toml++'s parser
        // stops on an assumption of its own.
        {"etats.toml", "[[etat]]\nnom = \"A\"\n\n  [/= 0\n", "etats.toml, ligne 4 : nom de table incorrect"},
        // An accented name without its quotes, where toml++'s tables of
        // characters reach a point they mark as unreachable.
        {"personnages.toml", "[[personnage]]\nnom = Aldéric\n", "personnages.toml, ligne 2 : syntaxe TOML incorrecte"},
    };
    // The same file name is rewritten for each case of that kind, so only one case's content is on
    // disk at a time.
    testsupport::temp_dir d{"table-toml"};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.contenu);
        const fs::path f = d.path() / c.fichier;
        ecrire(f, c.contenu);
        const std::string nom = c.fichier;
        const std::string e = erreur_de([&] {
            if (nom == "regles.toml")
                (void)lire_regles(f);
            else if (nom == "personnages.toml")
                (void)lire_personnages(f);
            else
                (void)lire_etats(f);
        });
        // The message must begin with the file's full path, not only its bare name.
        EXPECT_EQ(e.rfind(f.string(), 0), 0u) << e;
        // Each expected text starts with the bare file name, so the substring drops it: for
        // "regles.toml" (11 characters) the search starts from ", ligne". Cases ending in ":" pin
        // only the location and key, not the wording after.
        EXPECT_NE(e.find(std::string{c.attendu}.substr(nom.size())), std::string::npos) << e;
    }
}

TEST(Table, TheExampleDataReadAndTheirPagesDocumentEveryKey) {
    // The example data folder comes from a macro; its manual pages are read from a "man" folder
    // next to it.
    const fs::path donnees = DONNEES_EXEMPLE;
    const Regles r = lire_regles(donnees / "regles.toml");
    EXPECT_TRUE(r.concentration.has_value());
    EXPECT_FALSE(lire_personnages(donnees / "personnages.toml").empty());
    EXPECT_FALSE(lire_etats(donnees / "etats.toml").empty());
    auto page = [&](const char *nom) {
        // If the page cannot be opened, the string is empty, so every search below fails and
        // reports the missing key.
        std::ifstream f{donnees.parent_path() / "man" / nom};
        std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        return s;
    };
    const std::string regles = page("regles.toml.5");
    for (const auto &c : cles_regles) {
        // Each key must appear as a ".B key" line in the roff page. Each permitted word must
        // appear between \(dq, the roff double quote.
        EXPECT_NE(regles.find(".B " + std::string{c.cle} + "\n"), std::string::npos) << c.cle;
        for (const auto m : c.mots) EXPECT_NE(regles.find("\\(dq" + std::string{m} + "\\(dq"), std::string::npos) << m;
    }
    const std::string personnages = page("personnages.toml.5");
    for (const auto c : cles_personnage)
        EXPECT_NE(personnages.find(".B " + std::string{c} + "\n"), std::string::npos) << c;
    const std::string etats = page("etats.toml.5");
    for (const auto c : cles_etat) EXPECT_NE(etats.find(".B " + std::string{c} + "\n"), std::string::npos) << c;
}

TEST(Table, TextsAreMeasuredCutAndFoldedByTheirWidthOnScreen) {
    // Width counts screen columns, not bytes: é is two bytes but one column.
    EXPECT_EQ(largeur("Aldéric"), 7);
    // ▶ and the space take one column each, and the two CJK characters take two each, giving 6.
    EXPECT_EQ(largeur("▶ 戦士"), 6);  // wide characters take two columns
    EXPECT_EQ(ajuster("Aldéric", 10), "Aldéric   ");
    // Cutting keeps 7 columns and spends the 8th on the ellipsis. With wide characters, 戦士 (4
    // columns) plus … (1) fills 5.
    EXPECT_EQ(ajuster("Éléonore d'Aubépine", 8), "Éléonor…");
    EXPECT_EQ(ajuster("戦士戦士", 5), "戦士…");
    // "un deux" is 7 columns, and adding " trois" would make 13, above 9. A word wider than the
    // limit is cut every 5 columns.
    EXPECT_EQ(plier("un deux trois quatre", 9), (std::vector<std::string>{"un deux", "trois", "quatre"}));
    EXPECT_EQ(plier("Ŧhéödøraaaaa b", 5), (std::vector<std::string>{"Ŧhéöd", "øraaa", "aa b"}));
    EXPECT_EQ(plier("", 5), (std::vector<std::string>{""}));
}

TEST(Table, TheFolderIsMadeOnFirstUseWithTheExampleData) {
    testsupport::temp_dir d{"table-dossier"};
    const fs::path dossier = d.path() / "nouvelle" / "table";
    // The example files are copied from the folder named by this variable.
    setenv("TIRANDELLE_DONNEES", DONNEES_EXEMPLE, 1);
    preparer_dossier(dossier);
    for (const char *f : {"regles.toml", "personnages.toml", "etats.toml"}) EXPECT_TRUE(fs::exists(dossier / f)) << f;
    // A file the table has is never replaced.
    ecrire(dossier / "regles.toml", "critique = 19\n");
    preparer_dossier(dossier);
    EXPECT_EQ(lire_regles(dossier / "regles.toml").critique, 19);
    unsetenv("TIRANDELLE_DONNEES");
    // Where the folder is looked for.
    setenv("TIRANDELLE_TABLE", "/a", 1);
    EXPECT_EQ(dossier_table(std::string{"/b"}), fs::path{"/b"});
    EXPECT_EQ(dossier_table(std::nullopt), fs::path{"/a"});
    unsetenv("TIRANDELLE_TABLE");
    setenv("XDG_DATA_HOME", "/x", 1);
    EXPECT_EQ(dossier_table(std::nullopt), fs::path{"/x/tirandelle"});
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/h", 1);
    EXPECT_EQ(dossier_table(std::nullopt), fs::path{"/h/.local/share/tirandelle"});
}

TEST(Table, ADamagedDatabaseIsKeptAsideNeverOverwritten) {
    testsupport::temp_dir d{"table-abimee"};
    const std::string dechets(8192, 'x');
    // A header of 15 bytes ("SQLite format 3") followed by 8192 junk bytes. Opening it must fail
    // without writing to it.
    ecrire(d.path() / "combat.sqlite", "SQLite format 3" + dechets);
    const std::string e = erreur_de([&] { Base b{d.path()}; });
    ASSERT_NE(e.find("est abîmée"), std::string::npos) << e;
    EXPECT_NE(e.find("Relancez combat pour commencer une nouvelle table"), std::string::npos) << e;
    std::vector<fs::path> gardes;
    for (const auto &f : fs::directory_iterator(d.path()))
        if (f.path().filename().string().starts_with("combat.sqlite.abimee-")) gardes.push_back(f.path());
    ASSERT_EQ(gardes.size(), 1u);
    // The set-aside copy is 15 + 8192 = 8207 bytes, the damaged file unchanged. The original name
    // is freed so the next start can create a new table.
    EXPECT_EQ(fs::file_size(gardes[0]), 15 + dechets.size());
    EXPECT_NE(e.find(gardes[0].string()), std::string::npos) << e;
    EXPECT_FALSE(fs::exists(d.path() / "combat.sqlite"));
    // The next start begins a new table; a second damaged file takes
    // another name.
    { Base b{d.path()}; }
    ecrire(d.path() / "combat.sqlite", "SQLite format 3" + dechets);
    EXPECT_NE(erreur_de([&] { Base b{d.path()}; }), "");
    int n = 0;
    for (const auto &f : fs::directory_iterator(d.path()))
        if (f.path().filename().string().starts_with("combat.sqlite.abimee-")) ++n;
    EXPECT_EQ(n, 2);
}

TEST(Table, AReadOnlyFolderIsSaidAndTheFightStaysAsItWas) {
    Table t;
    t("A1");
    const Scene avant = t.scene();
    // The connection is closed before the folder becomes read-only. The reopened Base can read but
    // not write.
    t.base.reset();
    fs::permissions(t.dossier.path(), fs::perms::owner_read | fs::perms::owner_exec);
    // Permissions are restored before skipping so the temporary folder can still be removed.
    if (geteuid() == 0) {
        fs::permissions(t.dossier.path(), fs::perms::owner_all);
        GTEST_SKIP() << "root writes into a folder without write permission; "
                        "Table.AReadOnlyFileSystemIsSaid covers it with a read-only mount";
    }
    t.base = std::make_unique<Base>(t.dossier.path());
    const std::string e = erreur_de([&] { t("A2"); });
    // Write permission is restored before the checks so the folder can be cleaned up afterwards.
    fs::permissions(t.dossier.path(), fs::perms::owner_all);
    EXPECT_NE(e.find("ne peut pas être écrite"), std::string::npos) << e;
    EXPECT_EQ(t.scene(), avant);
}

// A small file system of its own for the test (tmpfs), unmounted when done.
// Mounting needs root (or the capability): without it the tests that need
// one are skipped, saying why.
class PetitDisque {
public:
    explicit PetitDisque(const char *taille) {
        // The size bounds how much the test can write. Mode 0755 keeps the mount point usable by
        // its owner.
        const std::string options = std::string{"size="} + taille + ",mode=0755";
        // errno is read on the next line, before any other call can change it.
        monte_ = ::mount("tmpfs", d_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
        erreur_ = monte_ ? "" : std::string{"mount: "} + std::strerror(errno);
    }
    ~PetitDisque() {
        // MNT_DETACH unmounts even if a file on the disk is still open.
        if (monte_) ::umount2(d_.path().c_str(), MNT_DETACH);
    }
    bool monte() const { return monte_; }
    const std::string &pourquoi() const { return erreur_; }
    const fs::path &chemin() const { return d_.path(); }
    // Remounting read-only affects files already there as well as new ones.
    bool lecture_seule() { return ::mount(nullptr, d_.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

private:
    // d_ is declared first, so the directory exists before the constructor mounts on it and
    // outlives the unmount in the destructor.
    testsupport::temp_dir d_{"table-disque"};
    bool monte_ = false;
    std::string erreur_;
};

// The folder of a Table, moved onto a disk of its own.
void installer(Table &t, const fs::path &ailleurs) {
    // The connection is closed before the copy so the database files are complete. The new Base
    // opens the copies; the original folder is left as it was.
    t.base.reset();
    for (const auto &f : fs::directory_iterator(t.dossier.path())) fs::copy(f.path(), ailleurs / f.path().filename());
    t.base = std::make_unique<Base>(ailleurs);
}

TEST(Table, AFullDiskIsSaidAndTheFightStaysAsItWas) {
    PetitDisque disque{"400k"};
    if (!disque.monte()) GTEST_SKIP() << "a small tmpfs cannot be mounted here (" << disque.pourquoi() << ")";
    Table t;
    t("A1");
    installer(t, disque.chemin());
    t("A3");
    const Scene avant = t.scene();
    {
        // Fill the disk to the last block.
        std::ofstream plein{disque.chemin() / "plein", std::ios::binary};
        const std::string bloc(4096, 'x');
        while (plein.write(bloc.data(), static_cast<std::streamsize>(bloc.size()))) {}
    }
    std::string e;
    // Some space may be left after filling, so "9A3" is repeated up to 200 times until one attempt
    // fails.
    for (int i = 0; i < 200 && e.empty(); ++i) e = erreur_de([&] { t("9A3"); });
    EXPECT_NE(e.find("le disque est plein"), std::string::npos) << e;
    EXPECT_NE(e.find("rien n'a été enregistré"), std::string::npos) << e;
    // The commands that failed left nothing; the last one that succeeded
    // before the disk filled is whole.
    const Scene s = t.scene();
    // Each successful "9A3" adds 9 combatants and each failure adds none, so the growth is a
    // multiple of 9.
    EXPECT_EQ((s.combattants.size() - avant.combattants.size()) % 9, 0u);
    // Once space is freed, writes work again: 3 damage leaves Aldéric at 27.
    fs::remove(disque.chemin() / "plein");
    t("1-3");
    EXPECT_EQ(t.combattant(1).pv, 27);
    // The connection is closed while the disk is still mounted.
    t.base.reset();
}

TEST(Table, AReadOnlyFileSystemIsSaid) {
    PetitDisque disque{"2m"};
    if (!disque.monte()) GTEST_SKIP() << "a small tmpfs cannot be mounted here (" << disque.pourquoi() << ")";
    Table t;
    t("A1");
    installer(t, disque.chemin());
    // Four damage leaves Aldéric at 26, the state to compare after the remount.
    t("1-4");
    const Scene avant = t.scene();
    t.base.reset();
    // The file system is remounted read-only with the database closed. Reading still works, while
    // the next write must fail and leave the scene at 26.
    ASSERT_TRUE(disque.lecture_seule()) << std::strerror(errno);
    t.base = std::make_unique<Base>(disque.chemin());
    EXPECT_EQ(t.scene(), avant);
    const std::string e = erreur_de([&] { t("1-4"); });
    EXPECT_NE(e.find("ne peut pas être écrite"), std::string::npos) << e;
    EXPECT_EQ(t.scene(), avant);
    t.base.reset();
}

// The system's errors in the toolkit's words, in UTF-8 as the table's
// messages are.
TEST(Table, SystemErrorsAreTheToolkitsTextsInUtf8) {
    EXPECT_EQ(texte_errno(ENOSPC), "plus de place sur le disque");
    EXPECT_EQ(texte_errno(EACCES), "permission refusée");
    EXPECT_EQ(texte_errno(EIO), "erreur d'entrée-sortie");
    // An errno with no known text falls back to a generic message carrying its number.
    EXPECT_EQ(texte_errno(123456), "erreur système numéro 123456");
}

// The state for scripts: whatever a name holds, the line is JSON that gives
// it back, on one line.
TEST(Table, TheJsonStateGivesBackEveryNameOnOneLine) {
    Scene s;
    s.round = 2;
    s.actif = 1;
    // Quotes, a backslash and a slash in the source, plus a tab in the name, must all be escaped
    // for the output to stay one valid JSON line that parses back to the same strings.
    s.degats = DegatsEnAttente{7, "attaque 5/15 : \"Épée\" \\ longue", false, {}};
    Combattant c;
    c.numero = 1;
    c.nom = "Le \"Borgne\"\tde l'Est";
    c.camp = "PNJ";
    c.pv = 3;
    c.pv_max = 9;
    c.etats.push_back(EtatPorte{"Béni", 2, false});
    s.combattants.push_back(c);
    const std::string texte = json(s);
    EXPECT_EQ(texte.find('\n'), std::string::npos);
    const auto lu = nlohmann::json::parse(texte);
    EXPECT_EQ(lu["degats_en_attente"], 7);
    EXPECT_EQ(lu["degats_source"], "attaque 5/15 : \"Épée\" \\ longue");
    EXPECT_EQ(lu["combattants"][0]["nom"], "Le \"Borgne\"\tde l'Est");
    EXPECT_EQ(lu["combattants"][0]["etats"][0]["rounds"], 2);
    // An initiative never set and an unset weapon both come out as JSON null.
    EXPECT_TRUE(lu["combattants"][0]["initiative"].is_null());
    EXPECT_TRUE(lu["arme"].is_null());
}

}  // namespace
