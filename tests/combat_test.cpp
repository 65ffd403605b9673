// SPDX-License-Identifier: MIT
// The combat program end to end, as a game master runs it: commands on its
// command line (applied all or none), piped in one a line, typed in a real
// pseudo-terminal; killed with SIGKILL at random moments and started again;
// two of it writing the same table at once; bad files, a damaged database
// and an output that cannot be written.
#include "process.hpp"
#include "table_fixture.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace testsupport;
using strings = std::vector<std::string>;
namespace fs = std::filesystem;

// A roster without dice, so that a fight replays exactly.
const std::string roster_fixe = roster({alderic, gobelin, {"Grand Ogre", "PNJ", "500", 11, 5}});

// A table of its own for each test.
class Combat : public ::testing::Test {
protected:
    // Writes the fixed roster into this test's own folder before any run, so every command can add
    // combatants from it. The options ask for the example data, a UTF-8 locale, and for DISPLAY,
    // WAYLAND_DISPLAY and TIRANDELLE_TABLE to be removed from each child's environment, so their
    // values in the runner's environment do not reach it.
    Combat() {
        ecrire(dossier.path() / "personnages.toml", roster_fixe);
        opts.env = {{"TIRANDELLE_DONNEES", DONNEES_EXEMPLE}, {"LANG", "C.UTF-8"}};
        opts.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "TIRANDELLE_TABLE"};
    }

    // Prepends the program path and "--table" with the folder, so every run names its table
    // explicitly. The vector is taken by value, so the caller's list is untouched; {"A1"} with
    // folder /tmp/x becomes {COMBAT_PATH, "--table", "/tmp/x", "A1"}.
    strings args(strings a, const fs::path &d) const {
        a.insert(a.begin(), {COMBAT_PATH, "--table", d.string()});
        return a;
    }
    // Runs on the fixture's own folder; run_in takes any folder, which lets tests compare two
    // tables.
    piped_result run(strings a, std::string_view entree = "") { return run_in(dossier.path(), std::move(a), entree); }
    piped_result run_in(const fs::path &d, strings a, std::string_view entree = "") {
        // Every piped run shares the fixture's options and a 60-second limit.
        return run_piped(args(std::move(a), d), entree, opts, 60s);
    }
    std::string json() { return json_of(dossier.path()); }
    // Reads a table's state by starting a second process with "--json". A failed status is only an
    // EXPECT, so the caller still gets stdout and goes on comparing it.
    std::string json_of(const fs::path &d) {
        const auto r = run_in(d, {"--json"});
        EXPECT_TRUE(r.status.ok()) << describe(r.status) << r.err;
        return r.out;
    }

    // Made before the constructor body runs, which writes the roster into it.
    temp_dir dossier{"combat-test"};
    spawn_options opts;
};

// "3A2" adds three goblins as numbers 2 to 4. "3-4" hits number 3, Gobelin 2, for 4: 7 − 4 = 3 PV.
// "1m1+2" gives Aldéric the first state for 2 rounds, shown as "Béni (2)".
TEST_F(Combat, CommandsOnTheCommandLineAreAppliedAndTheTableShown) {
    const auto r = run({"A1", "3A2", "1n18", "2n12", "s", "3-4", "1m1+2"});
    // ASSERT stops here on a bad status, so the text checks below never read the output of a
    // failed run.
    ASSERT_TRUE(r.status.ok()) << describe(r.status) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Gobelin 2 rejoint le combat (n° 3, PV 7)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("round 1 : au tour de Aldéric\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Gobelin 2 subit 4 dégâts : PV 3/7\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Combat · round 1 · au tour de Aldéric\n"
                         "  N° Init  Nom                       PV/max Tmp Déf  États\n"
                         "▶  1   18  Aldéric                    30/30      15  Béni (2)\n"
                         "   2   12  Gobelin 1                    7/7      13\n"),
              std::string::npos)
        << r.out;
    // 2n12 sets the whole group's initiative: the three goblins share it.
    EXPECT_EQ(
        json(),
        "{\"version\": 1, \"round\": 1, \"actif\": 1, \"degats_en_attente\": null, \"degats_source\": null, "
        "\"degats_infliges_a\": [], \"defense_adverse\": null, \"arme\": null, \"combattants\": ["
        "{\"numero\": 1, \"nom\": \"Aldéric\", \"camp\": \"PJ\", \"initiative\": 18, \"pv\": 30, \"pv_max\": 30, "
        "\"pv_temp\": 0, \"defense\": 15, \"hors_combat\": false, \"etats\": [{\"nom\": \"Béni\", \"rounds\": 2}], "
        "\"notes\": \"\"}, "
        "{\"numero\": 2, \"nom\": \"Gobelin 1\", \"camp\": \"PNJ\", \"initiative\": 12, \"pv\": 7, \"pv_max\": 7, "
        "\"pv_temp\": 0, \"defense\": 13, \"hors_combat\": false, \"etats\": [], \"notes\": \"\"}, "
        "{\"numero\": 3, \"nom\": \"Gobelin 2\", \"camp\": \"PNJ\", \"initiative\": 12, \"pv\": 3, \"pv_max\": 7, "
        "\"pv_temp\": 0, \"defense\": 13, \"hors_combat\": false, \"etats\": [], \"notes\": \"\"}, "
        "{\"numero\": 4, \"nom\": \"Gobelin 3\", \"camp\": \"PNJ\", \"initiative\": 12, \"pv\": 7, \"pv_max\": 7, "
        "\"pv_temp\": 0, \"defense\": 13, \"hors_combat\": false, \"etats\": [], \"notes\": \"\"}]}\n");
}

// Each fault a game master met in ordinary play, typed as the game master
// types it; the state that the rules give is read back as JSON.
TEST_F(Combat, OrdinaryMovesOfAGameGiveWhatTheRulesSay) {
    // One case per rule: its commands, the exit status expected, and fragments looked for in the
    // JSON state or, when prefixed by '>', in the run's output.
    const struct {
        const char *cas;
        strings commandes;
        int statut;
        strings attendus;  // in the JSON state, or in the output when it starts with ">"
    } cas[] = {
        {"the round counts the wrap when the last one leaves",
         {"A1", "A2", "A3", "1n20", "2n15", "3n10", "s", "s", "s", "3r"},
         0,
         {R"({"version": 1, "round": 2, "actif": 1,)"}},
        {"a changed initiative skips nobody: the goblin plays next",
         {"A1", "A2", "A3", "1n20", "2n15", "3n5", "s", "1n8", "s"},
         0,
         {R"({"version": 1, "round": 1, "actif": 2,)"}},
        {"then the ogre, and Aldéric plays once this round",
         {"A1", "A2", "A3", "1n20", "2n15", "3n5", "s", "1n8", "s", "s", "s"},
         0,
         {R"({"version": 1, "round": 2, "actif": 2,)"}},
        {"the group shares the initiative set on one member",
         {"3A2", "2n9"},
         0,
         {R"("numero": 1, "nom": "Gobelin 1", "camp": "PNJ", "initiative": 9,)",
          R"("numero": 3, "nom": "Gobelin 3", "camp": "PNJ", "initiative": 9,)"}},
        {"a member split from its group keeps its own",
         {"3A2", "2g", "1n9"},
         0,
         {R"("numero": 2, "nom": "Gobelin 2", "camp": "PNJ", "initiative": null,)",
          R"("numero": 3, "nom": "Gobelin 3", "camp": "PNJ", "initiative": 9,)"}},
        {"stunned for 1 round during his own turn: still stunned at his next",
         {"A1", "A2", "1n20", "2n10", "s", "1m5+1", "s", "s"},
         0,
         {R"({"version": 1, "round": 2, "actif": 1,)", R"("etats": [{"nom": "Étourdi", "rounds": 1}])"}},
        {"and no longer once that turn is over",
         {"A1", "A2", "1n20", "2n10", "s", "1m5+1", "s", "s", "s"},
         0,
         {R"("nom": "Aldéric", "camp": "PJ", "initiative": 20, "pv": 30, "pv_max": 30, "pv_temp": 0, )"
          R"("defense": 15, "hors_combat": false, "etats": [])"}},
        {"one fireball hits each goblin once",
         {"3A2", "-10", "1-", "2-", "3-"},
         0,
         {R"("degats_en_attente": 10, "degats_source": "10", "degats_infliges_a": [1, 2, 3],)"}},
        {"a second hit on the same goblin is refused", {"3A2", "-10", "1-", "1-"}, 2, {}},
        {"a new pending damage says what it replaces",
         {"A2", "-10", "-4"},
         0,
         {">remplace 10 dégâts en attente qui n'ont touché personne (10)"}},
        {"Aldéric at 0 rolls against death on his turn, and stabilises",
         {"A1", "A2", "1n20", "2n10", "s", "1-30", "s", "s", "1j15", "1j5", "1j12", "1j19"},
         0,
         {R"({"version": 1, "round": 2, "actif": 1,)",
          R"("jets_contre_la_mort": {"reussites": 3, "echecs": 1, "stable": true, "mort": false})"}},
        {"a natural 1 counts two failures, a hit at 0 one more: dead",
         {"A1", "1-30", "1j1", "1-1"},
         0,
         {R"("jets_contre_la_mort": {"reussites": 0, "echecs": 3, "stable": false, "mort": true})"}},
        {"healing ends the rolls",
         {"A1", "1-30", "1j3", "1+5"},
         0,
         {R"("pv": 5, "pv_max": 30, "pv_temp": 0, "defense": 15, "hors_combat": false, "etats": [], "notes": ""})"}},
        {"a creature at 0 is out of the fight and never rolls", {"A2", "1-9", "1j12"}, 2, {}},
        {"ci shows the whole line",
         {"A1", "1m1+2", "1i"},
         0,
         {">1. Aldéric (PJ) : PV 30/30, défense 15, initiative -\nétats : Béni (2)\nnotes : aucune\n"}},
    };
    // Each case gets a fresh folder and roster, so no case sees the state left by the one before.
    for (const auto &c : cas) {
        SCOPED_TRACE(c.cas);
        temp_dir d{"combat-cas"};
        ecrire(d.path() / "personnages.toml", roster_fixe);
        const auto r = run_in(d.path(), c.commandes);
        // Refused cases expect status 2 and list no fragments, so for them only the status is
        // checked; json_of still runs and must succeed.
        ASSERT_TRUE(r.status.ok(c.statut)) << describe(r.status) << r.err << r.out;
        const std::string etat = json_of(d.path());
        for (const std::string &a : c.attendus) {
            // The leading '>' only selects where to look and is stripped with substr(1) before the
            // search.
            if (a.front() == '>')
                EXPECT_NE(r.out.find(a.substr(1)), std::string::npos) << r.out;
            else
                EXPECT_NE(etat.find(a), std::string::npos) << a << "\nnot in\n" << etat;
        }
    }
}

// A stream goes on after a refused line and ends with status 2; the table
// is printed.  An empty folder name is refused, never the home folder.
TEST_F(Combat, StreamsSayRefusalsInTheirStatus) {
    // "A1" is accepted and echoed as "> A1"; "9-1" names a combatant that does not exist, which
    // gives status 2 without stopping the stream.
    const auto r = run({}, "A1\n9-1\n");
    EXPECT_TRUE(r.status.ok(2)) << describe(r.status) << r.err;
    EXPECT_NE(r.out.find("> A1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Combat · pas commencé"), std::string::npos) << r.out;
    // Built by hand rather than through args, since args would always add a non-empty folder.
    const auto vide = run_piped({COMBAT_PATH, "--table", "", "A1"}, "", opts, 60s);
    EXPECT_TRUE(vide.status.ok(2)) << describe(vide.status);
    EXPECT_EQ(vide.err, "combat : l'option --table attend un dossier, pas un nom vide\n");
    EXPECT_EQ(vide.out, "");
}

// Two combatants are set up and their JSON kept. Each case starts with a valid "1-3" before its
// bad command, so the unchanged JSON shows that the valid command was not applied either.
TEST_F(Combat, ARefusedCommandAppliesNothingAndEndsWithStatusTwo) {
    ASSERT_TRUE(run({"A1", "A2"}).status.ok());
    const std::string avant = json();
    const struct {
        strings commandes;
        const char *message;
    } cas[] = {
        {{"1-3", "x"}, "combat : commande « x » refusée : « x » n'est pas une commande"},
        {{"1-3", "9-3"}, "combat : commande « 9-3 » refusée : aucun combattant n° 9"},
        {{"1-3", "A7"}, "combat : commande « A7 » refusée : aucune entrée n° 7 dans personnages.toml"},
        {{"1-3", "2-"}, "combat : commande « 2- » refusée : aucun dégât en attente"},
        {{"1-3", "1-2d"}, "combat : commande « 1-2d » refusée : « 1-2d » : formule « 2d » refusée en position 3"},
        {{"--inconnue"}, "combat : option inconnue « --inconnue »"},
        {{"--graine", "x"}, "combat : graine incorrecte « x »"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.message);
        const auto r = run(c.commandes);
        EXPECT_TRUE(r.status.ok(2)) << describe(r.status);
        // rfind at position 0 checks that stderr starts with the message, so a hint may follow it,
        // like the one about the numbers on the left of the table.
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(json(), avant);
    }
}

// Two separate folders, same seed and same commands. The outputs must match byte for byte,
// including the rolled "-8d6" pending damage.
TEST_F(Combat, TheSameSeedRollsTheSameFight) {
    temp_dir autre{"combat-graine"};
    ecrire(autre.path() / "personnages.toml", roster_fixe);
    const strings cmds = {"--graine", "42", "A1", "4A2", "n", "s", "-8d6", "2-", "3-"};
    const auto a = run(cmds);
    const auto b = run_in(autre.path(), cmds);
    ASSERT_TRUE(a.status.ok()) << a.err;
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out.find("dégâts en attente : 8d6 : "), std::string::npos) << a.out;
}

TEST_F(Combat, CommandsPipedInOneALineAreEachCommittedAndAcknowledged) {
    // The input mixes CRLF and LF endings and has an empty line. The expected acknowledgements
    // show the CR stripped, no echo for the empty line, and no echo on stdout for the two refused
    // lines, which go to stderr.
    const auto r = run({}, "A1\r\nA2\n\n2-3\r\nbof\n9-1\n2+1\n");
    ASSERT_TRUE(r.status.ok(2)) << "lines refused, the others applied: " << describe(r.status) << r.err;
    // Everything before the table header is compared exactly, so an extra or reordered
    // acknowledgement fails.
    EXPECT_EQ(r.out.substr(0, r.out.find("Combat ·")),
              "> A1\nAldéric rejoint le combat (n° 1, PV 30)\n"
              "> A2\nGobelin rejoint le combat (n° 2, PV 7)\n"
              "> 2-3\nGobelin subit 3 dégâts : PV 4/7\n"
              "> 2+1\nGobelin récupère 1 PV : PV 5/7\n");
    EXPECT_EQ(r.err,
              "combat : commande « bof » refusée : « bof » n'est pas une commande (A, Ak, xAk, cnV, n, s, c-V, c+V, "
              "c++V, -V, c-, m, cmk, cmk+D, cm-k, cr, cg, cj, cjN, ci, p, P)\n"
              "combat : commande « 9-1 » refusée : aucun combattant n° 9 (les numéros sont à gauche du tableau)\n");
}

// The history outlives each process. After the three commands, "p" undoes 2-3, two more undo A2
// then A1, and a fourth finds the start. "P P" redoes A1 then A2, so the last message names A2.
TEST_F(Combat, UndoWorksAcrossRunsBackToTheStartAndANewFightIsKept) {
    ASSERT_TRUE(run({"A1", "A2", "2-3"}).status.ok());
    const auto p = run({"p"});
    EXPECT_NE(p.out.find("annulé : 2-3\n"), std::string::npos) << p.out;
    EXPECT_TRUE(run({"p", "p"}).status.ok());
    EXPECT_NE(run({"p"}).out.find("rien à annuler : le combat est à son début"), std::string::npos);
    EXPECT_NE(run({"P", "P"}).out.find("rétabli : A2"), std::string::npos);
    const auto n = run({"--nouveau"});
    EXPECT_EQ(n.out, "nouveau combat commencé ; le précédent est gardé (combat --historique)\n");
    // The first "combattants" key must be the empty list, so the new fight starts with no
    // combatants.
    EXPECT_EQ(json().find("\"combattants\": []"), json().find("\"combattants\""));
    const auto h = run({"--historique"});
    ASSERT_TRUE(h.status.ok());
    // Two lines are expected: the kept fight (2 combatants, and 2 commands since 2-3 stayed
    // undone) and a line starting "* 2 ".
    strings lignes;
    std::istringstream in{h.out};
    for (std::string l; std::getline(in, l);) lignes.push_back(l);
    ASSERT_EQ(lignes.size(), 2u) << h.out;
    EXPECT_NE(lignes[0].find("2 combattants, round 0, 2 commandes"), std::string::npos) << lignes[0];
    EXPECT_EQ(lignes[1].rfind("* 2 ", 0), 0u) << lignes[1];
}

TEST_F(Combat, AccentedNamesAlignByTheirWidthOnScreen) {
    // Names with multi-byte characters, one too long for its column, replace the fixed roster.
    ecrire(dossier.path() / "personnages.toml", roster({{"Éléonore d'Aubépine", "PJ", "30", 15, 2},
                                                        {"Gob", "PNJ", "7", 9, 0},
                                                        {"Ŧhéödøra la Très Très Longue Nommée", "PNJ", "100", 19, 0}}));
    const auto r = run({"A1", "A2", "A3", "1m1"});
    ASSERT_TRUE(r.status.ok()) << r.err;
    // Every line of the table ends its hit points (the field with "/") in
    // the same column, counted in characters shown.
    std::istringstream in{r.out.substr(r.out.find("  N°"))};
    // For each line with a '/', the column where its hit-point field ends.
    std::vector<std::size_t> barres;
    for (std::string l; std::getline(in, l);) {
        std::u32string u;
        // Counts code points by skipping UTF-8 continuation bytes (top bits 10): "é", bytes C3 A9,
        // counts once. Only ASCII bytes keep their value, which is enough to find '/' and ' '.
        for (std::size_t i = 0; i < l.size(); ++i)
            if ((static_cast<unsigned char>(l[i]) & 0xC0) != 0x80) u += static_cast<char32_t>(l[i]);
        // The first space after the '/' marks where "PV/max" or "30/30" ends, counted in
        // characters shown.
        if (l.find('/') != std::string::npos) barres.push_back(u.find(U' ', u.find(U'/')));
        EXPECT_LE(u.size(), 79u) << l;
    }
    // Four lines carry a '/': the header with "PV/max" and the three combatants.
    ASSERT_EQ(barres.size(), 4u) << r.out;
    for (const auto b : barres) EXPECT_EQ(b, barres[0]) << r.out;
    // The longest name is cut with an ellipsis so its line still fits.
    EXPECT_NE(r.out.find("Ŧhéödøra la Très Très…"), std::string::npos) << r.out;
}

TEST_F(Combat, BadFilesAndADamagedDatabaseAreSaidAndChangeNothing) {
    ASSERT_TRUE(run({"A1"}).status.ok());
    const std::string avant = json();
    // "critique" holds a string where an integer is expected, on the file's second line. The run
    // fails with status 1 and the A1 it carried is never applied.
    ecrire(dossier.path() / "regles.toml", "initiative = \"decroissante\"\ncritique = \"vingt\"\n");
    const auto r = run({"A1"});
    EXPECT_TRUE(r.status.ok(1)) << describe(r.status);
    EXPECT_EQ(r.err, "combat : " + (dossier.path() / "regles.toml").string() +
                         ", ligne 2, clé « critique » : un nombre entier est attendu\n");
    fs::remove(dossier.path() / "regles.toml");
    EXPECT_EQ(json(), avant);

    // 40 ASCII bytes of text plus 5000 '!' make a 5040-byte file that is not an SQLite database.
    ecrire(dossier.path() / "combat.sqlite", "ce n'est pas une base SQLite, et de loin" + std::string(5000, '!'));
    const auto abimee = run({"--json"});
    EXPECT_TRUE(abimee.status.ok(1)) << describe(abimee.status);
    EXPECT_NE(abimee.err.find("est abîmée : elle a été mise de côté sous le nom " +
                              (dossier.path() / "combat.sqlite.abimee-").string()),
              std::string::npos)
        << abimee.err;
    EXPECT_NE(abimee.err.find("Relancez combat pour commencer une nouvelle table"), std::string::npos);
    // Kept aside whole; the next start begins a new table.
    bool garde = false;
    // The file kept aside must have the full 5040 bytes, which shows it was moved whole, not
    // truncated or rewritten.
    for (const auto &f : fs::directory_iterator(dossier.path()))
        if (f.path().filename().string().starts_with("combat.sqlite.abimee-")) garde = fs::file_size(f.path()) == 5040;
    EXPECT_TRUE(garde);
    // With the damaged file moved away, the next run starts a new table and succeeds.
    EXPECT_TRUE(run({"A1"}).status.ok());
}

// A page of a damaged file's history: a leaf of the copies kept for undo,
// between the first (the live fight) and the last (where commands add).
long long page_d_historique(const fs::path &f) {
    // Opens read-only and lists the leaf pages of the "combattant" table through SQLite's dbstat
    // virtual table, ordered by path, which follows the b-tree's order.
    sqlite3 *db = nullptr;
    sqlite3_open_v2(f.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = 'combattant' AND pagetype = 'leaf' ORDER BY path",
                       -1, &st, nullptr);
    std::vector<long long> pages;
    while (sqlite3_step(st) == SQLITE_ROW) pages.push_back(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    // Fewer than three leaves give 0, which the caller's ASSERT_GT rejects; otherwise the middle
    // leaf is returned, so with 7 leaves it is pages[3].
    return pages.size() < 3 ? 0 : pages[pages.size() / 2];
}

// The whole file is read on demand and after a crash, not at each command:
// damage in a page no command reads is found there, and a command that
// reads only its own pages still works meanwhile.
TEST_F(Combat, DamageFarFromTheCommandsIsFoundOnDemandAndAfterACrash) {
    // 100 hits and 100 heals on Aldéric leave his hit points unchanged, but enough history rows
    // build up for several leaf pages.
    std::string commandes = "A1\nA2\n";
    for (int i = 0; i < 200; ++i) commandes += i % 2 == 0 ? "1-1\n" : "1+1\n";
    ASSERT_TRUE(run({}, commandes).status.ok());
    const fs::path base = dossier.path() / "combat.sqlite";
    const auto saine = run({"--verifier"});
    EXPECT_TRUE(saine.status.ok()) << describe(saine.status) << saine.err;
    EXPECT_EQ(saine.out, "la base " + base.string() + " est intacte : toutes ses pages ont été lues\n");

    // The chosen page lies in the middle of the history, away from the pages the next command
    // reads.
    const long long page = page_d_historique(base);
    ASSERT_GT(page, 1);
    {
        std::fstream f{base, std::ios::in | std::ios::out | std::ios::binary};
        // Page numbers start at 1 and the offset assumes 4096-byte pages, so page 5 starts at byte
        // 16384. The block closes the stream, writing the bytes out before the next run.
        f.seekp((page - 1) * 4096);
        f << std::string(4096, '!');
    }
    // The damage is not detected here: a command that reads only its own pages still succeeds.
    EXPECT_TRUE(run({"2-1"}).status.ok());
    // Two passes over the same damaged file: "--verifier" first, then a start after a crash. A
    // copy is kept before the first pass so the second can find the damage again.
    for (const bool panne : {false, true}) {
        SCOPED_TRACE(panne ? "after a crash" : "--verifier");
        const fs::path copie = dossier.path() / "copie.sqlite";
        if (!panne) fs::copy_file(base, copie);
        // An empty "-journal" file beside the database stands for an interrupted transaction.
        if (panne) ecrire(base.string() + "-journal", "");  // what a crash leaves beside the file
        const auto r = run({panne ? "--json" : "--verifier"});
        EXPECT_TRUE(r.status.ok(1)) << describe(r.status);
        EXPECT_NE(r.err.find("est abîmée : elle a été mise de côté"), std::string::npos) << r.err;
        // In both passes the damaged database is moved aside and no longer has its name.
        EXPECT_FALSE(fs::exists(base));
        // Restores the damaged copy for the crash pass.
        if (!panne) fs::rename(copie, base);
    }
}

TEST_F(Combat, AnOutputThatCannotBeWrittenIsSaidWithStatusOne) {
    // The shell redirects stdout to /dev/full, where every write fails with "no space left on
    // device". exec replaces the shell so the status is combat's own, and $0 and $1 receive the
    // program path and the folder.
    const auto r =
        run_piped({"/bin/sh", "-c", "exec \"$0\" --table \"$1\" A1 >/dev/full", COMBAT_PATH, dossier.path().string()},
                  "", opts, 10s);
    EXPECT_TRUE(r.status.ok(1)) << describe(r.status);
    EXPECT_EQ(r.err, "combat : écriture impossible sur la sortie : plus de place sur le disque\n");
    // What was committed before the output failed is kept.
    EXPECT_NE(json().find("Aldéric"), std::string::npos);
}

TEST_F(Combat, AReaderThatWentAwayIsSaidWithStatusOne) {
    // Standard output a pipe whose reading end is already closed.
    int tube[2];
    // The reading end is closed at once, so any write to the pipe fails.
    ASSERT_EQ(::pipe(tube), 0);
    ::close(tube[0]);
    const fs::path erreurs = dossier.path() / "erreurs";
    const pid_t pid = ::fork();
    // The child takes the pipe as stdout and a file as stderr, so the message can be read after it
    // ends. Only opts.env is applied here, not opts.unset_env. If exec fails, the child ends with
    // 127.
    if (pid == 0) {
        ::dup2(tube[1], 1);
        const int e = ::open(erreurs.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(e, 2);
        for (const auto &[k, v] : opts.env) ::setenv(k.c_str(), v.c_str(), 1);
        ::execl(COMBAT_PATH, COMBAT_PATH, "--table", dossier.path().c_str(), "A1", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(tube[1]);
    int statut = 0;
    ASSERT_EQ(::waitpid(pid, &statut, 0), pid);
    // By default a write to such a pipe raises SIGPIPE and kills the process; this assertion
    // requires the program to end by exit instead.
    ASSERT_TRUE(WIFEXITED(statut)) << "ended by signal " << WTERMSIG(statut);
    EXPECT_EQ(WEXITSTATUS(statut), 1);
    std::ifstream f{erreurs};
    const std::string texte((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(texte, "combat : écriture impossible sur la sortie : plus personne ne lit la sortie\n");
}

TEST_F(Combat, TheFolderIsMadeOnFirstUseWithTheExampleData) {
    // The folder does not exist yet; the run must make it.
    const fs::path neuf = dossier.path() / "neuve";
    const auto r = run_in(neuf, {"A"});
    ASSERT_TRUE(r.status.ok()) << r.err;
    // "A" with no number lists the roster entries. The PV 32 and defense 16 shown come from the
    // example data, not from the fixed roster.
    EXPECT_NE(r.out.find("1. Aldéric (PJ) : PV 32, défense 16, initiative +2\n"), std::string::npos) << r.out;
    for (const char *f : {"regles.toml", "personnages.toml", "etats.toml", "combat.sqlite"})
        EXPECT_TRUE(fs::exists(neuf / f)) << f;
    const auto aide = run({"--aide"});
    EXPECT_TRUE(aide.status.ok());
    // The usage line must be the first thing on stdout.
    EXPECT_EQ(aide.out.rfind("Usage : combat [--table DOSSIER] [--graine N] [--json] [COMMANDE...]\n", 0), 0u);
}

// ---------------------------------------------------------------------------
// A fight played in a real terminal.

// Another writer's commit shows in the window with no key typed.
TEST_F(Combat, TheWindowShowsAnotherWritersChangeWithNoKey) {
    // Waits for the prompt and for wait_raw before taking the captured output. The ogre is then
    // added by a separate process, so the "Grand Ogre" text must appear with nothing typed.
    pty_process p{args({}, dossier.path()), opts};
    ASSERT_TRUE(p.wait_for("> ")) << p.output();
    ASSERT_TRUE(p.wait_raw()) << p.output();
    p.take_output();
    ASSERT_TRUE(run({"A3"}).status.ok());
    EXPECT_TRUE(p.wait_for("Grand Ogre")) << "no redraw without a key: [" << p.output() << "]";
    ASSERT_TRUE(p.wait_raw());
    p.write("q\r");
    const auto fin = p.finish();
    EXPECT_TRUE(fin.ok()) << describe(fin);
    // Only the local-mode flags are compared with those at the start.
    EXPECT_EQ(p.settings().c_lflag, p.initial_settings().c_lflag) << "the terminal left as found";
}

TEST_F(Combat, PlayedInATerminalRedrawsAfterEachCommandAndEndsWithQ) {
    pty_process p{args({}, dossier.path()), opts};
    // Waits for wait_raw, takes the captured output, types, and waits for the expected text. An
    // ASSERT inside the lambda returns only from the lambda, so the test goes on after a failed
    // step.
    const auto tape = [&](const std::string &touches, const std::string &attendu) {
        SCOPED_TRACE(touches);
        ASSERT_TRUE(p.wait_raw()) << p.output();
        p.take_output();
        p.write(touches);
        ASSERT_TRUE(p.wait_for(attendu)) << "[" << attendu << "] not in [" << p.output() << "]";
    };
    ASSERT_TRUE(p.wait_for("> ")) << p.output();
    // "a" gives A; "&" gives 1 on the AZERTY top row.
    tape("a&\r", "Aldéric rejoint le combat (n° 1, PV 30)");
    // "é" gives 2, "=" gives +: 3 goblins ("\"" is 3).
    tape("\"A\xc3\xa9\r", "Gobelin 3 rejoint le combat (n° 4, PV 7)");
    // "&n'_" is "1n48" on the AZERTY top row.
    tape("&n'_\r", "Aldéric : initiative 48");
    tape("s\r", "round 1 : au tour de Aldéric");
    // The active marker shows the initiative typed just before.
    EXPECT_NE(p.output().find("▶  1   48  Aldéric"), std::string::npos) << p.output();
    // "é-&à" is "2-10": Gobelin 1, number 2, falls to 0 PV.
    tape("\xc3\xa9-&\xc3\xa0\r", "Gobelin 1 est hors combat");
    // "é=\"" is "2+3", healing him back to 3 of 7.
    tape("\xc3\xa9=\"\r", "Gobelin 1 récupère 3 PV : PV 3/7");
    tape("?\r", "> ");  // refused key: an empty line, nothing done
    tape("9r\r", "Erreur : aucun combattant n° 9");
    // A message wider than the window is folded, not cut.
    tape("AA\r", "ci, p, P)");
    // Only the folded message's tail is waited for, then its start is checked in the whole output.
    EXPECT_NE(p.output().find("Erreur : « AA » n'est pas une commande (A, Ak, xAk, cnV, n, s, c-V, c+V, c++V,"),
              std::string::npos)
        << p.output();
    // The refused lines are not in the history, so undo reaches the last applied command, 2+3.
    tape("p\r", "annulé : 2+3");
    tape("P\r", "rétabli : 2+3");
    // The journal shows the last commands.
    EXPECT_NE(p.output().find("2-10 : Gobelin 1 subit 10 dégâts : PV 0/7 ; Gobelin 1 est hors combat"),
              std::string::npos)
        << p.output();
    ASSERT_TRUE(p.wait_raw());
    p.write("q\r");
    const auto fin = p.finish();
    EXPECT_TRUE(fin.ok()) << describe(fin);
    const struct termios apres = p.settings();
    EXPECT_EQ(apres.c_lflag, p.initial_settings().c_lflag);
    // After the undo and redo, Gobelin 1 is left at 3 of 7.
    EXPECT_NE(json().find("\"pv\": 3, \"pv_max\": 7"), std::string::npos);
}

// The window types every sign the command line takes (":" gives "/", as
// elsewhere in the suite; "*" is itself), and the fight it leaves is the one
// the same commands give on the command line.  A key it does not take rings
// the bell and puts nothing in the line.
TEST_F(Combat, TheWindowTypesTheSignsOfTheCommandLineWithTheSameEffect) {
    // The seed makes the "8d6" roll the same as in the command-line run below.
    pty_process p{args({"--graine", "7"}, dossier.path()), opts};
    const auto tape = [&](const std::string &touches, const std::string &attendu) {
        SCOPED_TRACE(touches);
        ASSERT_TRUE(p.wait_raw()) << p.output();
        p.take_output();
        p.write(touches);
        ASSERT_TRUE(p.wait_for(attendu)) << "[" << attendu << "] not in [" << p.output() << "]";
    };
    ASSERT_TRUE(p.wait_for("> ")) << p.output();
    tape("a\"\r", "Grand Ogre rejoint le combat (n° 1, PV 500)");
    // "&-&6:é" is "1-16/2": 16 / 2 = 8.
    tape("&-&6:\xc3\xa9\r", "Grand Ogre subit 8 dégâts");  // 1-16/2
    tape("-8d6:2\r", "dégâts en attente : 8d6/2");
    tape("&-\r", "Grand Ogre subit");
    // "&-'*\"" is "1-4*3": 4 × 3 = 12.
    tape("&-'*\"\r", "Grand Ogre subit 12 dégâts");  // 1-4*3
    // "?" is no sign of any command: a bell, and the line is still "1".
    tape("&?", "\a");
    EXPECT_EQ(p.output().find('?'), std::string::npos) << p.output();
    // Completes the line that still holds "1", giving "1-4".
    tape("-'\r", "Grand Ogre subit 4 dégâts");  // 1-4
    ASSERT_TRUE(p.wait_raw());
    p.write("q\r");
    const auto fin = p.finish();
    EXPECT_TRUE(fin.ok()) << describe(fin);
    EXPECT_EQ(p.settings().c_lflag, p.initial_settings().c_lflag) << "the terminal left as found";

    temp_dir ligne{"combat-ligne"};
    ecrire(ligne.path() / "personnages.toml", roster_fixe);
    // The same six commands on the command line, in a new folder with the same seed, must give
    // exactly the same JSON.
    const auto r = run_in(ligne.path(), {"--graine", "7", "A3", "1-16/2", "-8d6/2", "1-", "1-4*3", "1-4"});
    ASSERT_TRUE(r.status.ok()) << r.err;
    EXPECT_EQ(json(), json_of(ligne.path()));
}

// Colours and attributes (SGR escapes: ESC [ ... m) only where the user
// wants them: none with NO_COLOR set, whatever its value, or on TERM=dumb;
// the screen is the same, plain.
TEST_F(Combat, NoColourOrAttributeWithNoColorOrADumbTerminal) {
    // Matches any SGR escape: ESC, '[', digits or semicolons, then 'm'.
    const std::regex sgr{"\x1b\\[[0-9;]*m"};
    struct cas {
        std::vector<std::pair<std::string, std::string>> env;
        bool couleurs;
    };
    // Four environments: plain xterm, NO_COLOR set to "1", NO_COLOR set to empty, and TERM=dumb.
    // Only the first must show colours.
    for (const auto &[env, couleurs] : std::vector<cas>{{{{"TERM", "xterm"}}, true},
                                                        {{{"TERM", "xterm"}, {"NO_COLOR", "1"}}, false},
                                                        {{{"TERM", "xterm"}, {"NO_COLOR", ""}}, false},
                                                        {{{"TERM", "dumb"}}, false}}) {
        SCOPED_TRACE(env.back().first + "=" + env.back().second);
        spawn_options o = opts;
        o.env.insert(o.env.end(), env.begin(), env.end());
        // With TERM alone, NO_COLOR is removed so an inherited value cannot turn colours off.
        if (env.size() == 1) o.unset_env.push_back("NO_COLOR");
        // A table of its own for each case: the joining line below must be
        // this case's, not one the screen shows from the case before.
        temp_dir d{"combat-couleurs"};
        ecrire(d.path() / "personnages.toml", roster_fixe);
        pty_process p{args({}, d.path()), o};
        ASSERT_TRUE(p.wait_for("> ")) << p.output();
        ASSERT_TRUE(p.wait_raw());
        p.write("a&\r");
        ASSERT_TRUE(p.wait_for("Aldéric rejoint le combat")) << p.output();
        ASSERT_TRUE(p.wait_for("> ")) << p.output();
        ASSERT_TRUE(p.wait_raw());
        p.write("q\r");
        EXPECT_TRUE(p.finish().ok());
        // The journal frame appears in every case, with or without colours.
        EXPECT_NE(p.output().find("── Journal"), std::string::npos) << p.output();
        EXPECT_EQ(std::regex_search(p.output(), sgr), couleurs) << p.output();
    }
}

TEST_F(Combat, ALongFightScrollsToKeepTheActiveCombatantInView) {
    // Aldéric plus 30 goblins make 31 combatants. Aldéric, at initiative 1, is last in order, and
    // 31 steps make him active.
    strings cmds = {"--graine", "3", "A1", "30A2", "1n1", "n"};
    for (int i = 0; i < 31; ++i) cmds.push_back("s");
    ASSERT_TRUE(run(cmds).status.ok());
    spawn_options petit = opts;
    // 24 rows cannot hold 31 combatants, so the window must scroll.
    petit.rows = 24;
    pty_process p{args({}, dossier.path()), petit};
    ASSERT_TRUE(p.wait_for("> ")) << p.output();
    // Aldéric, last in order, is active: the window shows him and says how
    // many are above.
    EXPECT_NE(p.output().find("▶  1    1  Aldéric"), std::string::npos) << p.output();
    EXPECT_NE(p.output().find("↑ "), std::string::npos) << p.output();
    // The trailing space keeps "Gobelin 1 " from matching Gobelin 10 to 19.
    EXPECT_EQ(p.output().find("  Gobelin 1 "), std::string::npos) << p.output();
    EXPECT_NE(p.output().find("  Gobelin 30 "), std::string::npos) << p.output();
    ASSERT_TRUE(p.wait_raw());
    p.write("q\r");
    EXPECT_TRUE(p.finish().ok());
}

// ---------------------------------------------------------------------------
// Never lose a fight.

// combat reading commands from a pipe, killed when the test says.
class Flux {
public:
    // The child reads the commands from one pipe and writes to another; stderr goes to /dev/null.
    // It gets the same environment changes as the piped runs, and argv[0] is the path exec'd.
    Flux(const strings &argv, const spawn_options &o, const std::string &entree) {
        int in[2];
        int out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            const int nul = ::open("/dev/null", O_WRONLY);
            ::dup2(nul, 2);
            ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
            for (const auto &[k, v] : o.env) ::setenv(k.c_str(), v.c_str(), 1);
            for (const auto &k : o.unset_env) ::unsetenv(k.c_str());
            std::vector<char *> a;
            for (const auto &s : argv) a.push_back(const_cast<char *>(s.c_str()));
            a.push_back(nullptr);
            ::execv(a[0], a.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        // All input is written and its end closed, so the child sees end of input after the last
        // command unless it is killed first.
        out_ = out[0];
        // The commands all at once: they fit in the pipe.
        (void)!::write(in[1], entree.data(), entree.size());
        ::close(in[1]);
    }
    // Kills and reaps a child still running; after tuer, pid_ is -1 and nothing is done here.
    ~Flux() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
    }
    // Reads until at least n acknowledgements came (or the end).
    void attendre(int n) {
        // Each read waits up to 10 seconds. A timeout, end of output or read error also ends the
        // wait, so the count may stay below n.
        while (acquittes() < n && lire(10000)) {}
    }
    // Kills and reaps first, then drains what the child wrote before dying, so acquittes counts
    // every acknowledgement it got out.
    void tuer() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        while (lire(10000)) {}
    }
    // Counts the "> " that start the text or follow a newline, one for each command echoed; a "> "
    // inside a line is not counted.
    int acquittes() const {
        int n = 0;
        for (std::size_t i = 0; (i = texte_.find("> ", i)) != std::string::npos; i += 2)
            if (i == 0 || texte_[i - 1] == '\n') ++n;
        return n;
    }

private:
    // False on timeout, poll error, end of file or read error; true when bytes were appended.
    bool lire(int ms) {
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return false;
        char b[4096];
        const ssize_t n = ::read(out_, b, sizeof b);
        if (n <= 0) return false;
        texte_.append(b, static_cast<std::size_t>(n));
        return true;
    }
    pid_t pid_ = -1;
    int out_ = -1;
    std::string texte_;
};

TEST_F(Combat, KilledAtRandomMomentsItComesBackAsAfterTheLastCommandShownOrTheNext) {
    // Commands without dice, so that a fresh table replays them exactly.
    strings cmds = {"A1", "4A2", "A3", "1n15", "2n12", "3n12", "4n3", "5n9", "6n20"};
    // Fifteen commands per round, repeated six times after the nine set-up commands: 99 in all.
    const char *tour[] = {"s",  "6-7", "1-3", "6+2", "2m1+2", "1++4", "-5", "2-",
                          "3-", "p",   "s",   "1m2", "6-100", "p",    "P"};
    for (int i = 0; i < 6; ++i)
        for (const char *c : tour) cmds.push_back(c);
    std::string entree;
    for (const auto &c : cmds) entree += c + "\n";

    // A fixed seed, so every run of the test picks the same kill points.
    std::mt19937 hasard{20261212};
    for (int essai = 0; essai < 12; ++essai) {
        SCOPED_TRACE("essai " + std::to_string(essai));
        temp_dir d{"combat-tue"};
        ecrire(d.path() / "personnages.toml", roster_fixe);
        // Waits for a count from 0 to 98 of acknowledgements, then up to 3000 more microseconds,
        // before the kill.
        const int apres = std::uniform_int_distribution<int>{0, static_cast<int>(cmds.size()) - 1}(hasard);
        const int micro = std::uniform_int_distribution<int>{0, 3000}(hasard);
        int vus = 0;
        {
            Flux f{args({"--graine", "1"}, d.path()), opts, entree};
            f.attendre(apres);
            std::this_thread::sleep_for(std::chrono::microseconds{micro});
            f.tuer();
            vus = f.acquittes();
        }
        const std::string etat = json_of(d.path());
        // The state is the one after the commands shown, or after one more:
        // replayed on fresh tables, with the same seed.
        auto rejoue = [&](int n) {
            temp_dir r{"combat-rejoue"};
            ecrire(r.path() / "personnages.toml", roster_fixe);
            std::string e;
            for (int i = 0; i < n; ++i) e += cmds[static_cast<std::size_t>(i)] + "\n";
            const auto res = run_in(r.path(), {"--graine", "1"}, e);
            EXPECT_TRUE(res.status.ok()) << res.err;
            return json_of(r.path());
        };
        const std::string attendu = rejoue(vus);
        // The command being handled at the kill may have been committed before its
        // acknowledgement, so the state after one more command is also accepted.
        if (etat != attendu) {
            // Makes sure there is a next command to replay.
            ASSERT_LT(vus, static_cast<int>(cmds.size()));
            EXPECT_EQ(etat, rejoue(vus + 1)) << "after " << vus << " commands shown";
        }
        // And the fight goes on from there, undo included.
        EXPECT_TRUE(run_in(d.path(), {"p"}).status.ok());
    }
}

TEST_F(Combat, TwoProgramsWritingTheSameTableLoseNoUpdate) {
    // The ogre has 500 PV; each of the two runs below pipes in 100 hits of 1.
    ASSERT_TRUE(run({"A3"}).status.ok());  // 500 hit points
    std::string coups;
    for (int i = 0; i < 100; ++i) coups += "1-1\n";
    piped_result a;
    piped_result b;
    std::thread ta{[&] { a = run(strings{}, coups); }};
    std::thread tb{[&] { b = run(strings{}, coups); }};
    ta.join();
    tb.join();
    ASSERT_TRUE(a.status.ok()) << a.err;
    ASSERT_TRUE(b.status.ok()) << b.err;
    EXPECT_EQ(a.err + b.err, "");
    // 500 − 200 = 300: any lost write would leave more.
    EXPECT_NE(json().find("\"pv\": 300, \"pv_max\": 500"), std::string::npos) << json();
    // Each sees the other's changes: 200 commands to undo, then the start.
    std::string annule(200, 'p');
    std::string lignes;
    for (const char c : annule) lignes += std::string{c} + "\n";
    ASSERT_TRUE(run({}, lignes).status.ok());
    EXPECT_NE(json().find("\"pv\": 500, \"pv_max\": 500"), std::string::npos) << json();
}

}  // namespace
