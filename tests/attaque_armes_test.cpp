// SPDX-License-Identifier: MIT
// attaque and armes end to end, as a game master uses them: entries on the
// command line and from a pipe, JSON for scripts with exact odds, the state
// shared with combat (pending damage, defence, current weapon), refusals
// that change nothing, bad files, output that cannot be written, and both
// tools typed at in a real pseudo-terminal with the AZERTY keys of their
// entry modes, another program changing the table meanwhile.
#include "process.hpp"
#include "temp_dir.hpp"

#include "table/regles/armes.hpp"
#include "table/regles/attaque.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace testsupport;
using json = nlohmann::json;
using strings = std::vector<std::string>;

// Columns a UTF-8 line takes (every character of these tools takes one).
std::size_t columns(std::string_view line) {
    std::size_t n = 0;
    for (const unsigned char ch : line) n += (ch & 0xC0) != 0x80;
    return n;
}

// Every line fits an 80-column window without wrapping.
void fits_80_columns(const std::string &out) {
    std::istringstream lines{out};
    for (std::string l; std::getline(lines, l);) EXPECT_LE(columns(l), 79u) << l;
}

class table_tools : public ::testing::Test {
protected:
    temp_dir dir{"attaque-test"};
    std::string table = dir / "table";
    spawn_options opts;

    void SetUp() override {
        opts.env = {{"TIRANDELLE_DONNEES", DONNEES_EXEMPLE}};
        opts.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "TIRANDELLE_TABLE"};
    }

    strings args(const char *program, strings entries) {
        strings a{program, "--table", table};
        a.insert(a.end(), entries.begin(), entries.end());
        return a;
    }
    piped_result run(const char *program, strings entries, std::string_view input = "") {
        return run_piped(args(program, std::move(entries)), input, opts, 30s);
    }
    piped_result attaque(strings e, std::string_view input = "") { return run(ATTAQUE_PATH, std::move(e), input); }
    piped_result armes(strings e, std::string_view input = "") { return run(ARMES_PATH, std::move(e), input); }

    // The shared state as combat shows it to scripts.
    json combat_state() {
        const piped_result r = run(COMBAT_PATH, {"--json"});
        EXPECT_TRUE(r.status.ok()) << describe(r.status) << r.err;
        return json::parse(r.out);
    }
    json ok_json(const piped_result &r) {
        EXPECT_TRUE(r.status.ok()) << describe(r.status) << r.err;
        EXPECT_EQ(r.err, "");
        return json::parse(r.out);
    }
    // attaque's answer: its shape's version, then the attacks.
    static json attacks_of(const json &answer) {
        EXPECT_EQ(answer["version"], 1);
        return answer["attaques"];
    }
};

TEST_F(table_tools, armes_ranks_the_weapons_by_their_exact_expected_damage) {
    // The example weapons against 15 with the default rules (1d20, crits on
    // 20, the dice doubled), worked out by hand: hits on natural rolls from
    // 15 - bonus, each ordinary hit the formula's mean, each crit its crit
    // form's, over the 20 faces.
    const json m = ok_json(armes({"--json", "a15", "m"}));
    EXPECT_EQ(m["defense"], 15);
    EXPECT_TRUE(m["courante"].is_null());
    struct rank_case {
        int numero;
        double chance, moyenne;
    };
    const rank_case melee[] = {
        {3, 10.0 / 20, (9 * 9.5 + 1 * 16.0) / 20},   // Hache: +4, 1d12+3; crit 1d12+3+1d12
        {2, 11.0 / 20, (9 * 7.5 + 2 * 12.0) / 20},   // Rapière: crits from 19
        {1, 11.0 / 20, (10 * 7.5 + 1 * 12.0) / 20},  // Épée longue
        {4, 11.0 / 20, (10 * 5.5 + 1 * 8.0) / 20},   // Dague: 1d4+3
    };
    ASSERT_EQ(m["armes"].size(), std::size(melee));
    for (std::size_t i = 0; i < std::size(melee); ++i) {
        SCOPED_TRACE(i);
        const json &a = m["armes"][i];
        EXPECT_EQ(a["numero"], melee[i].numero);
        EXPECT_DOUBLE_EQ(a["chance"].get<double>(), melee[i].chance);
        EXPECT_DOUBLE_EQ(a["moyenne"].get<double>(), melee[i].moyenne);
        EXPECT_EQ(a["type"], "mêlée");
    }
    EXPECT_EQ(m["armes"][0]["nom"], "Hache à deux mains");
    EXPECT_EQ(m["armes"][0]["degats"], "1d12+3");

    // Ranged, against the defence kept from the last run.
    const json d = ok_json(armes({"--json", "d"}));
    ASSERT_EQ(d["armes"].size(), 2u);
    EXPECT_EQ(d["armes"][0]["numero"], 5);
    EXPECT_DOUBLE_EQ(d["armes"][0]["chance"].get<double>(), 12.0 / 20);
    EXPECT_DOUBLE_EQ(d["armes"][0]["moyenne"].get<double>(), (11 * 6.5 + 11.0) / 20);
    EXPECT_EQ(d["armes"][1]["numero"], 6);

    // Any other entry: every weapon, in the file's order.
    const json all = ok_json(armes({"--json", "s2", "1"}));
    EXPECT_EQ(all["courante"], 2);
    ASSERT_EQ(all["armes"].size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(all["armes"][i]["numero"], i + 1);

    // Forgotten: no defence, no odds.
    const json blind = ok_json(armes({"--json", "a"}));
    EXPECT_TRUE(blind["defense"].is_null());
    EXPECT_TRUE(blind["armes"][0]["chance"].is_null());
    EXPECT_TRUE(blind["armes"][0]["moyenne"].is_null());

    // Each change is a command of the fight's journal: combat's undo takes
    // the last back, its redo brings it again.
    ASSERT_TRUE(run(COMBAT_PATH, {"p"}).status.ok());
    EXPECT_EQ(combat_state()["defense_adverse"], 15);
    EXPECT_EQ(combat_state()["arme"], 2);
    ASSERT_TRUE(run(COMBAT_PATH, {"P"}).status.ok());
    EXPECT_TRUE(combat_state()["defense_adverse"].is_null());
}

TEST_F(table_tools, armes_prints_records_and_rankings) {
    const piped_result r = armes({"a15", "2", "m"});
    ASSERT_TRUE(r.status.ok()) << describe(r.status) << r.err;
    EXPECT_EQ(r.out,
              "Défense adverse : 15.\n"
              "Arme 2 : Rapière (mêlée)\n"
              "  bonus +5, critique dès 19\n"
              "  dégâts 1d8+3, en moyenne 7,5 ; critique 1d8+3+1d8, en moyenne 12\n"
              "  propriétés : finesse\n"
              "  contre 15 : toucher 55 % (critique 10 %), dégâts moyens 4,58 par attaque\n"
              "Défense adverse : 15 ; arme courante : aucune (s1 en choisit une)\n"
              "Armes de mêlée contre la défense 15, la meilleure d'abord :\n"
              "  N° Arme                   Type     Dégâts       Bonus Crit. Toucher   Moyenne\n"
              "   3 Hache à deux mains     mêlée    1d12+3          +4    20    50 %      5,08\n"
              "   2 Rapière                mêlée    1d8+3           +5    19    55 %      4,58\n"
              "   1 Épée longue            mêlée    1d8+3           +5    20    55 %      4,35\n"
              "   4 Dague                  mêlée    1d4+3           +5    20    55 %      3,15\n");
    fits_80_columns(r.out);
}

TEST_F(table_tools, attaque_resolves_physical_dice_exactly_and_leaves_the_damage_pending) {
    ASSERT_TRUE(armes({"a15", "s2"}).status.ok());  // Rapière: +5, 1d8+3, crits from 19
    // The rapier takes part where the line calls on it (its bonus left out,
    // or its damage rolled): its bonus and its crits from 19.  A line with
    // its own bonus and damage is the rules' alone: crits on 20.
    const json r = attacks_of(ok_json(
        attaque({"--json", "14+/15*9", "19+/30*9", "1+30/15*9", "12+1/15*9/2", "15+0/15*9*2", "20-5/15*", "A17+5/"})));
    struct attack_case {
        const char *entree;
        int jet, bonus, total, defense;
        const char *resultat;
        std::optional<long long> degats;
        double chance;
        bool arme;
    };
    const attack_case cases[] = {
        {"14+/15*9", 14, 5, 19, 15, "touche", 9, 11.0 / 20, true},
        {"19+/30*9", 19, 5, 24, 30, "critique", 9, 2.0 / 20, true},  // only the crits reach
        {"1+30/15*9", 1, 30, 31, 15, "echec_critique", std::nullopt, 19.0 / 20, false},
        {"12+1/15*9/2", 12, 1, 13, 15, "rate", std::nullopt, 7.0 / 20, false},
        {"15+0/15*9*2", 15, 0, 15, 15, "touche", 18, 6.0 / 20, false},
        {"20-5/15*", 20, -5, 15, 15, "critique", std::nullopt, 2.0 / 20, true},  // only the crits reach
        // Advantage on a physical die: the kept roll is typed, the odds are
        // those of two dice: 1 - (9/20)^2.
        {"A17+5/", 17, 5, 22, 15, "touche", std::nullopt, 319.0 / 400, false},
    };
    ASSERT_EQ(r.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.entree);
        const json &o = r[i];
        EXPECT_EQ(o["entree"], c.entree);
        EXPECT_EQ(o["des"], json::array({c.jet}));
        EXPECT_EQ(o["jet"], c.jet);
        EXPECT_EQ(o["bonus"], c.bonus);
        EXPECT_EQ(o["total"], c.total);
        EXPECT_EQ(o["defense"], c.defense);
        EXPECT_EQ(o["resultat"], c.resultat);
        if (c.degats) {
            EXPECT_EQ(o["degats"], *c.degats);
        }
        EXPECT_DOUBLE_EQ(o["chance"].get<double>(), c.chance);
        EXPECT_EQ(o["arme"], c.arme ? json(2) : json(nullptr));
        EXPECT_EQ(o["critique_des"], c.arme ? 19 : 20);
        EXPECT_EQ(o["physique"], true);
    }
    // The crit's damage rolled: 1d8+3+1d8.
    const long long crit = r[5]["degats"].get<long long>();
    EXPECT_GE(crit, 5);
    EXPECT_LE(crit, 19);
    EXPECT_DOUBLE_EQ(r[0]["moyenne"].get<double>(), 9 * 11.0 / 20);  // typed damage on every hit
    EXPECT_TRUE(r[6]["moyenne"].is_null()) << "no damage asked, no weapon called on";
    EXPECT_DOUBLE_EQ(r[6]["chance_critique"].get<double>(), 39.0 / 400);  // 1 - (19/20)^2

    // The last hit's damage waits in the table's state, as combat sees it.
    const json s = combat_state();
    EXPECT_EQ(s["degats_en_attente"], crit);
    EXPECT_EQ(s["degats_source"], "attaque 20-5/15* : Rapière");
    EXPECT_EQ(s["defense_adverse"], 15);
    EXPECT_EQ(s["arme"], 2);

    // Each pending damage is a command of combat's journal: undo takes the
    // last one back, and the one before it is pending again.
    ASSERT_TRUE(run(COMBAT_PATH, {"p"}).status.ok());
    EXPECT_EQ(combat_state()["degats_en_attente"], 18);
}

TEST_F(table_tools, attaque_prints_each_attack_with_its_odds) {
    ASSERT_TRUE(armes({"a15", "s1"}).status.ok());  // Épée longue: +5, 1d8+3
    const piped_result r = attaque({"14+5/15*9", "", "3*10+5/15"});
    EXPECT_TRUE(r.status.ok(2)) << "a physical die serves one attack";
    EXPECT_EQ(r.err,
              "attaque : entrée « 3*10+5/15 » refusée : un dé physique ne vaut que pour une attaque : pas de "
              "foule avec R+B\n");
    EXPECT_EQ(r.out, "");

    const piped_result ok = attaque({"--graine", "4", "14+5/15*9", "", "-A-2/", "3*5/15*"});
    ASSERT_TRUE(ok.status.ok()) << describe(ok.status) << ok.err;
    std::istringstream lines{ok.out};
    std::vector<std::string> l;
    for (std::string x; std::getline(lines, x);) l.push_back(x);
    ASSERT_GE(l.size(), 16u) << ok.out;
    EXPECT_EQ(l[0], "dé physique : 14 + 5 = 19 contre 15 : touché, 9 dégâts");
    EXPECT_EQ(l[1], "  dégâts : 9");
    EXPECT_EQ(l[2], "  chance de toucher 55 % (critique 5 %), dégâts moyens 4,95 par attaque");
    EXPECT_EQ(l[3], "  9 dégâts en attente : « c- » dans combat les inflige au combattant c");
    EXPECT_EQ(std::vector<std::string>(l.begin() + 4, l.begin() + 8),
              std::vector<std::string>(l.begin(), l.begin() + 4))
        << "an empty entry repeats the last attack";
    EXPECT_EQ(l[8], "  remplace 9 dégâts en attente qui n'ont touché personne (attaque 14+5/15*9)")
        << "the first 9 hit nobody: the second says it replaces them";
    EXPECT_EQ(l[9].rfind("1d20 avec désavantage : ", 0), 0u) << l[9];
    EXPECT_NE(l[9].find(" - 2 = "), std::string::npos) << l[9];
    // Both dice must reach 17: (4/20)^2, a crit when both show 20; no damage
    // asked and a bonus of its own: the sword plays no part.
    EXPECT_EQ(l[10], "  chance de toucher 4 % (critique 0,25 %)");
    EXPECT_EQ(l[11], "  raté : les 9 dégâts en attente (attaque 14+5/15*9) sont effacés")
        << "a miss leaves nothing pending";
    EXPECT_EQ(l[12], "3 attaques à +5 contre 15 (1d20) :");
    EXPECT_EQ(l[13].rfind("  1. ", 0), 0u);
    EXPECT_EQ(l[16].rfind("  touchées ", 0), 0u) << l[16];
    EXPECT_NE(ok.out.find("(13,05 pour les 3)"), std::string::npos) << ok.out;
    fits_80_columns(ok.out);
}

TEST_F(table_tools, refusals_change_nothing) {
    ASSERT_TRUE(armes({"a15", "s2"}).status.ok());
    ASSERT_TRUE(attaque({"14+5/15*9"}).status.ok());
    const json before = combat_state();
    ASSERT_EQ(before["degats_en_attente"], 9);

    struct refusal_case {
        const char *program;
        strings entries;
        std::string err;
    };
    const refusal_case cases[] = {
        // clang-format off
        {ATTAQUE_PATH, {"14+5/15*7", "5/15/"},
         "attaque : entrée « 5/15/ » refusée en position 5 : caractère inattendu « / »\n"},
        {ATTAQUE_PATH, {"14+5/15*7", "21+5/15*7"}, "attaque : entrée « 21+5/15*7 » refusée : le dé d'attaque 1d20 donne de 1 à 20\n"},
        {ATTAQUE_PATH, {"14+5/15*7", "1001*5/15"},
         "attaque : entrée « 1001*5/15 » refusée en position 1 : une foule compte de 1 à 1000 attaques\n"},
        {ARMES_PATH, {"a12", "s1", "s9"}, "armes : entrée « s9 » refusée : pas d'arme 9 : armes.toml en a 6\n"},
        {ARMES_PATH, {"a12", "a10001"}, "armes : entrée « a10001 » refusée : la défense va de 0 à 10000\n"},
        {ARMES_PATH, {"s1", "m3"}, "armes : entrée « m3 » refusée en position 2 : caractère inattendu « 3 »\n"},
        {ATTAQUE_PATH, {"--graine", "x", "5/15"}, "attaque : graine incorrecte « x » (un nombre de 0 à 4294967295)\n"},
        {ARMES_PATH, {"--graine", "4"}, "armes : option inconnue « --graine » (armes --aide pour l'aide)\n"},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entries.back());
        const piped_result r = run(c.program, c.entries);
        EXPECT_TRUE(r.status.ok(2)) << describe(r.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(combat_state(), before);
    }

    // Without a current weapon, "*" has no damage to roll.
    ASSERT_TRUE(armes({"s"}).status.ok());
    const json no_weapon = combat_state();
    const piped_result r = attaque({"14+5/15*"});
    EXPECT_TRUE(r.status.ok(2));
    EXPECT_EQ(r.err,
              "attaque : entrée « 14+5/15* » refusée : aucune arme courante pour lancer ses dégâts : "
              "choisissez-en une dans armes (s1 par exemple) ou tapez les dégâts (*8)\n");
    EXPECT_EQ(combat_state(), no_weapon);
}

TEST_F(table_tools, bad_files_are_said_with_file_line_and_key_and_change_nothing) {
    ASSERT_TRUE(armes({"a15", "s2"}).status.ok());
    ASSERT_TRUE(attaque({"14+5/15*9"}).status.ok());
    const json before = combat_state();
    const std::string weapons = table + "/armes.toml";
    const std::string rules = table + "/regles.toml";
    std::string saved_rules;
    {
        std::ifstream in{rules};
        std::ostringstream s;
        s << in.rdbuf();
        saved_rules = s.str();
    }
    struct file_case {
        const char *what;
        std::string path, contents, err;
        int status;
    };
    const file_case cases[] = {
        // clang-format off
        {"a formula that does not parse", weapons,
         "[[arme]]\nnom = \"Masse\"\ntype = \"mêlée\"\ndegats = \"1d6+\"\nbonus = 3\n",
         weapons + ", ligne 4, clé « degats » : formule « 1d6+ » refusée en position 5 : nombre attendu\n", 1},
        {"damage below 0", weapons, "[[arme]]\nnom = \"Masse\"\ntype = \"mêlée\"\ndegats = \"1d4-2\"\nbonus = 3\n",
         weapons + ", ligne 4, clé « degats » : formule « 1d4-2 » : elle peut donner -1, des dégâts sont positifs ou nuls\n", 1},
        {"an unknown key", weapons,
         "[[arme]]\nnom = \"Masse\"\ntype = \"mêlée\"\ndegats = \"1d6\"\nbonus = 3\npoids = 2\n",
         weapons + ", ligne 6, clé « poids » : clé inconnue (clés permises : nom, type, degats, bonus, "
                   "degats_deux_mains, critique, portee, proprietes, notes)\n", 1},
        {"a weapon's crit the die cannot show", weapons,
         "[[arme]]\nnom = \"Masse\"\ntype = \"mêlée\"\ndegats = \"1d6\"\nbonus = 3\ncritique = 1\n",
         weapons + ", ligne 6, clé « critique » : 1 n'est pas entre 2 et 21\n", 1},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(c.path) << c.contents;
        for (const char *program : {ATTAQUE_PATH, ARMES_PATH}) {
            const piped_result r = run(program, {"14+5/15*7"});
            EXPECT_TRUE(r.status.ok(c.status)) << describe(r.status) << r.err;
            EXPECT_EQ(r.out, "");
            const std::string name = std::filesystem::path{program}.filename().string();
            EXPECT_EQ(r.err, name + " : " + c.err);
        }
        EXPECT_EQ(combat_state(), before);
    }
    // Rules whose attack die is no plain sum of dice: attaque cannot give
    // exact odds with it, and says so.
    std::filesystem::remove(weapons);
    std::ofstream(rules) << "de_attaque = \"2d20kh1\"\n";
    const piped_result r = attaque({"14+5/15*7"});
    EXPECT_TRUE(r.status.ok(2)) << describe(r.status);
    EXPECT_EQ(r.err,
              "attaque : entrée « 14+5/15*7 » refusée : de_attaque « 2d20kh1 » : les chances demandent une "
              "somme de dés semblables (1d20, 2d10, 3d6 ; 20 dés de 1000 faces au plus)\n");
    EXPECT_EQ(combat_state(), before);
    // Another die of the rules: 2d10 (natural 2 misses, 20 hits).
    std::ofstream(rules) << "de_attaque = \"2d10\"\ncritique = 19\n";
    const json two = attacks_of(ok_json(attaque({"--json", "11+0/12*4"})));
    // Hits: natural 12 to 20 less the crits (19, 20): 55 - 10 - 6 + ... by count:
    // P(sum >= 12) = 45/100, of which 19 and 20 are 3/100.
    EXPECT_DOUBLE_EQ(two[0]["chance"].get<double>(), 45.0 / 100);
    EXPECT_DOUBLE_EQ(two[0]["chance_critique"].get<double>(), 3.0 / 100);
    EXPECT_EQ(two[0]["resultat"], "rate");
    std::ofstream(rules) << saved_rules;
}

TEST_F(table_tools, entries_read_from_a_pipe_one_a_line) {
    const piped_result a = armes({}, "a15\r\ns2\nx\nm\n");
    ASSERT_TRUE(a.status.ok(2)) << "a line refused, the others applied: " << describe(a.status) << a.err;
    EXPECT_EQ(a.err, "armes : entrée « x » refusée en position 1 : caractère inattendu « x »\n");
    EXPECT_EQ(a.out.rfind("> a15\nDéfense adverse : 15.\n> s2\nArme courante : 2 Rapière.\n", 0), 0u) << a.out;
    EXPECT_NE(a.out.find("> m\nDéfense adverse : 15 ; arme courante : 2 Rapière\n"), std::string::npos) << a.out;
    EXPECT_NE(a.out.find("*  2 Rapière "), std::string::npos) << "the current weapon marked: " << a.out;

    const piped_result r = attaque({}, "14+5/15*9\r\n\n5/15/\nq\n14+5/15*4\n");
    ASSERT_TRUE(r.status.ok(2)) << describe(r.status) << r.err;
    EXPECT_EQ(r.err, "attaque : entrée « 5/15/ » refusée en position 5 : caractère inattendu « / »\n");
    EXPECT_EQ(r.out.rfind("> 14+5/15*9\ndé physique : 14 + 5 = 19 contre 15 : touché, 9 dégâts\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("> \ndé physique : 14 + 5 = 19 contre 15 : touché, 9 dégâts\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("*4"), std::string::npos) << "q ends the input";
    EXPECT_EQ(combat_state()["degats_en_attente"], 9);

    // With --json: one list at the end of the input.
    const piped_result refused = attaque({"--json"}, "14+5/15*9\n2*20+0/1\n");
    EXPECT_TRUE(refused.status.ok(2)) << describe(refused.status);
    EXPECT_NE(refused.err.find("refusée"), std::string::npos);
    EXPECT_EQ(attacks_of(json::parse(refused.out)).size(), 1u) << "the mob with a physical die is refused";
    const json k = attacks_of(ok_json(attaque({"--json"}, "14+5/15*9\n2*5/1\n")));
    EXPECT_EQ(k.size(), 3u);
    const json w = ok_json(armes({"--json"}, "d\n"));
    EXPECT_EQ(w["armes"].size(), 2u);
}

// Runs argv with its standard output the write end of a pipe whose read
// end is already closed: every write fails with EPIPE.
piped_result run_with_closed_output(const strings &argv, const spawn_options &opts) {
    int out[2], err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    close(out[0]);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        signal(SIGPIPE, SIG_DFL);  // as a shell starts it
        for (const auto &n : opts.unset_env) unsetenv(n.c_str());
        for (const auto &[n, v] : opts.env) setenv(n.c_str(), v.c_str(), 1);
        std::vector<char *> a;
        for (const auto &s : argv) a.push_back(const_cast<char *>(s.c_str()));
        a.push_back(nullptr);
        execv(a[0], a.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    piped_result r;
    char buf[4096];
    for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) r.err.append(buf, static_cast<std::size_t>(n));
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status.exited = WIFEXITED(status);
    r.status.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.status.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return r;
}

TEST_F(table_tools, output_that_cannot_be_written_is_said_with_status_1) {
    ASSERT_TRUE(armes({"a15", "s2"}).status.ok());
    const piped_result full = run_piped(
        {"/bin/sh", "-c", "exec \"$0\" --table \"$1\" 20*5/15 >/dev/full", ATTAQUE_PATH, table}, "", opts, 30s);
    EXPECT_TRUE(full.status.ok(1)) << describe(full.status);
    EXPECT_EQ(full.err, "attaque : écriture impossible sur la sortie : plus de place sur le disque\n");
    const piped_result closed = run_with_closed_output(args(ARMES_PATH, {"m"}), opts);
    EXPECT_TRUE(closed.status.ok(1)) << describe(closed.status);
    EXPECT_EQ(closed.err, "armes : écriture impossible sur la sortie : plus personne ne lit la sortie\n");
}

TEST_F(table_tools, usage_fits_80_columns_and_lists_the_grammar) {
    struct usage_case {
        const char *program;
        std::span<const table::forme_saisie> grammaire;
    };
    for (const auto &c :
         {usage_case{ATTAQUE_PATH, table::grammaire_attaque()}, usage_case{ARMES_PATH, table::grammaire_armes()}}) {
        SCOPED_TRACE(c.program);
        const piped_result r = run_piped({c.program, "--aide"}, "", opts);
        ASSERT_TRUE(r.status.ok());
        fits_80_columns(r.out);
        for (const auto &f : c.grammaire) EXPECT_NE(r.out.find(std::string{f.sens}), std::string::npos) << f.forme;
    }
}

// The man pages show every form of the grammar with its example, as the
// programs read them.
TEST(table_tools_docs, man_pages_show_every_form_of_the_grammar) {
    struct page_case {
        const char *page;
        std::span<const table::forme_saisie> grammaire;
    };
    for (const auto &c :
         {page_case{"attaque.6", table::grammaire_attaque()}, page_case{"armes.6", table::grammaire_armes()}}) {
        SCOPED_TRACE(c.page);
        std::ifstream in{std::string{MAN_DIR} + "/" + c.page};
        ASSERT_TRUE(in) << c.page;
        std::ostringstream s;
        s << in.rdbuf();
        // The page's text as groff reads it: "\-" is a minus, "\&" nothing.
        std::string text;
        const std::string raw = s.str();
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 1 < raw.size() && (raw[i + 1] == '-' || raw[i + 1] == '&')) {
                if (raw[i + 1] == '-') text += '-';
                ++i;
                continue;
            }
            text += raw[i];
        }
        for (const auto &f : c.grammaire) {
            if (f.exemple.empty()) continue;
            EXPECT_NE(text.find(".B " + std::string{f.exemple} + "\n"), std::string::npos)
                << "example of " << f.forme << ": " << f.exemple;
        }
    }
}

// ---------------------------------------------------------------------------
// Typed in a terminal.
// ---------------------------------------------------------------------------

class typed : public table_tools {
protected:
    std::unique_ptr<pty_process> p;

    void start(const char *program, strings extra = {}) {
        strings a = args(program, std::move(extra));
        p = std::make_unique<pty_process>(a, opts);
    }
    void type(const std::string &keys, const std::string &expected) {
        SCOPED_TRACE(keys);
        ASSERT_TRUE(p->wait_raw()) << p->output();
        p->take_output();
        p->write(keys);
        ASSERT_TRUE(p->wait_for(expected)) << "expected [" << expected << "] in [" << p->output() << "]";
    }
    void quit() {
        ASSERT_TRUE(p->wait_raw());
        p->write("q\r");
        const exit_info e = p->finish();
        EXPECT_TRUE(e.ok()) << describe(e) << p->output();
        EXPECT_EQ((p->settings().c_lflag & ICANON), static_cast<tcflag_t>(ICANON)) << "terminal left raw";
    }
};

TEST_F(typed, attaque_takes_attacks_typed_without_shift) {
    ASSERT_TRUE(armes({"a15", "s2"}).status.ok());
    start(ATTAQUE_PATH, {"--graine", "42"});
    ASSERT_TRUE(p->wait_for("< q permet de quitter le programme. >")) << p->output();
    ASSERT_TRUE(p->wait_for("Arme courante : 2 Rapière (+5, 1d8+3, critique dès 19) ; défense adverse : 15\r\n> "))
        << p->output();

    // 14+5/15*7 on the unshifted keys: & ' = ( : & ( * è
    type("&'=(:&(*\xc3\xa8\r", "14+5/15*7\r\ndé physique : 14 + 5 = 19 contre 15 : touché, 7 dégâts\r\n");
    ASSERT_TRUE(p->wait_for("7 dégâts en attente"));
    EXPECT_EQ(combat_state()["degats_en_attente"], 7) << "committed before it is shown";

    // Enter alone: the same attack again.
    type("\r", "dé physique : 14 + 5 = 19 contre 15 : touché, 7 dégâts\r\n");

    // "5*" is a mob with no attack: the caret under the fault, the message.
    type("(*\r", "5*\r\n    ^\r\nErreur : « / » attendu entre le bonus et la défense (5/15 par exemple)\r\n> ");

    // Another program sets a new defence: the next attack meets it.
    ASSERT_TRUE(armes({"a18"}).status.ok());
    type("a&'=(:\r", "A14+5/\r\ndé physique avec avantage : 14 + 5 = 19 contre 18 : touché\r\n");
    ASSERT_TRUE(p->wait_for("défense adverse : 18\r\n> ")) << "the changed state is shown: " << p->output();

    // A rolled attack: the die of the rules.
    type("(:&(\r", "5/15\r\n1d20 : ");
    quit();
}

TEST_F(typed, armes_lists_ranks_and_chooses) {
    start(ARMES_PATH);
    ASSERT_TRUE(p->wait_for("Les armes de la table :")) << p->output();
    ASSERT_TRUE(p->wait_for("Arbalète légère")) << p->output();
    ASSERT_TRUE(p->wait_for("> "));

    // a15 on the unshifted keys: a & (
    type("a&(\r", "a15\r\nDéfense adverse : 15.\r\n> ");
    type("M\r", "m\r\nDéfense adverse : 15 ; arme courante : aucune (s1 en choisit une)\r\n");
    ASSERT_TRUE(p->wait_for("   3 Hache à deux mains     mêlée")) << p->output();
    // s3: s only at the start, " for 3.
    type("s\"\r", "s3\r\nArme courante : 3 Hache à deux mains.\r\n");
    ASSERT_TRUE(p->wait_for("> "));
    const json s = combat_state();
    EXPECT_EQ(s["arme"], 3);
    EXPECT_EQ(s["defense_adverse"], 15);
    quit();
}

// A database damaged while a script feeds a weapon tool: the fault is said
// with status 1, and the tool still reads its input to the end (saying which
// lines are too long) rather than leave the writer a closed pipe.
TEST_F(table_tools, a_database_damaged_while_reading_a_stream_is_said_and_the_input_read_to_the_end) {
    struct tool_case {
        const char *program;
        const char *entry;
    };
    for (const tool_case &c : {tool_case{ARMES_PATH, "m"}, tool_case{ATTAQUE_PATH, "5/15"}}) {
        SCOPED_TRACE(c.program);
        ASSERT_TRUE(run(c.program, {"--json"}).status.ok());  // the table and its database made
        const std::string out = dir / "sortie";
        // The first entry, its answer awaited (bounded by the loop, not by a
        // guess at the program's speed), the database's first bytes spoiled,
        // then the entry again, which finds the damage, and a line too long.
        const std::string script =
            "entry=$1 out=$2 base=$3; shift 3\n"
            "{ printf '%s\\n' \"$entry\"\n"
            "  i=0; until grep -q '^> ' \"$out\" 2>/dev/null; do\n"
            "    i=$((i + 1)); [ $i -lt 400 ] || exit 3; sleep 0.05\n"
            "  done\n"
            "  printf 'abime par le test, plus une base' | dd of=\"$base\" bs=1 conv=notrunc 2>/dev/null\n"
            "  printf '%s\\n' \"$entry\"\n"
            "  printf '%0300d\\n' 0\n"
            "} | \"$@\" >\"$out\"\n";
        const piped_result r = run_piped(
            {"/bin/sh", "-c", script, "sh", c.entry, out, table + "/combat.sqlite", c.program, "--table", table}, "",
            opts, 30s);
        EXPECT_TRUE(r.status.ok(1)) << describe(r.status) << r.err;
        EXPECT_NE(r.err.find("est abîmée"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("ligne trop longue"), std::string::npos) << r.err;
        std::filesystem::remove_all(table);
        std::filesystem::remove(out);
    }
}

}  // namespace
