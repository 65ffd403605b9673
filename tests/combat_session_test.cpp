// SPDX-License-Identifier: MIT
// A fight played as a game master plays it, in the window of a real
// pseudo-terminal at 80 columns: every condition in sight, the window
// following the terminal's size, and a whole session of three rounds whose
// screen says what the rules say and whose end is the same state as the
// same commands typed on the command line.
#include "process.hpp"
#include "table_fixture.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ioctl.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace testsupport;
using strings = std::vector<std::string>;
namespace fs = std::filesystem;

// Aldéric and a second hero with few hit points, so that she drops to 0;
// goblins for the fireball.  No dice in hit points: the fight replays.
constexpr personnage_toml maelle{"Maëlle", "PJ", "12", 14, 1};
const std::string roster_session = roster({alderic, maelle, gobelin});

// What a command's digits are on the AZERTY top row without Shift; 5 and 6
// come with Shift (the key of 6 gives the minus sign unshifted), "=" gives
// "+".
std::string touches(std::string_view commande) {
    std::string r;
    for (const char c : commande) {
        switch (c) {
        case '1': r += "&"; break;
        case '2': r += "\xc3\xa9"; break;  // é
        case '3': r += "\""; break;
        case '4': r += "'"; break;
        case '7': r += "\xc3\xa8"; break;  // è
        case '8': r += "_"; break;
        case '9': r += "\xc3\xa7"; break;  // ç
        case '0': r += "\xc3\xa0"; break;  // à
        case '+': r += "="; break;
        default: r += c;
        }
    }
    return r + "\r";
}

class combat_session : public ::testing::Test {
protected:
    combat_session() {
        for (const fs::path &d : {fenetre.path(), ligne.path()}) ecrire(d / "personnages.toml", roster_session);
        opts.env = {{"TIRANDELLE_DONNEES", DONNEES_EXEMPLE}, {"LANG", "C.UTF-8"}, {"NO_COLOR", "1"}};
        opts.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "TIRANDELLE_TABLE"};
    }

    piped_result combat(const fs::path &d, strings a, std::string_view entree = "") {
        a.insert(a.begin(), {COMBAT_PATH, "--table", d.string(), "--graine", "7"});
        return run_piped(a, entree, opts, 60s);
    }
    piped_result attaque(const fs::path &d, const std::string &entree) {
        return run_piped({ATTAQUE_PATH, "--table", d.string(), "--graine", "7", entree}, "", opts, 60s);
    }
    std::string json(const fs::path &d) {
        const auto r = combat(d, {"--json"});
        EXPECT_TRUE(r.status.ok()) << describe(r.status) << r.err;
        return r.out;
    }

    // Typed in the window once it waits for a key; what the window then
    // shows must contain `attendu`, a text that this step alone brings.
    static void tape(pty_process &p, std::string_view commande, const std::string &attendu) {
        SCOPED_TRACE(std::string{commande});
        ASSERT_TRUE(p.wait_raw()) << p.output();
        p.take_output();
        p.write(touches(commande));
        ASSERT_TRUE(p.wait_for(attendu)) << "[" << attendu << "] not in [" << p.output() << "]";
    }

    static void quitter(pty_process &p) {
        ASSERT_TRUE(p.wait_raw()) << p.output();
        p.write("q\r");
        const auto fin = p.finish();
        EXPECT_TRUE(fin.ok()) << describe(fin);
        EXPECT_EQ(p.settings().c_lflag, p.initial_settings().c_lflag) << "the terminal left as found";
    }

    static void redimensionner(pty_process &p, unsigned short lignes) {
        struct winsize w {};
        w.ws_row = lignes;
        w.ws_col = 80;
        ASSERT_EQ(::ioctl(p.master(), TIOCSWINSZ, &w), 0);
        p.kill(SIGWINCH);
    }

    temp_dir fenetre{"combat-fenetre"};
    temp_dir ligne{"combat-ligne"};
    spawn_options opts;
};

// Five conditions at 80 columns: the conditions column goes on, under
// itself, on as many lines as it needs, each condition whole with its
// rounds; the next combatant's row comes after.
TEST_F(combat_session, FiveConditionsAreAllInSightAt80Columns) {
    ASSERT_TRUE(
        combat(fenetre.path(), {"A1", "A2", "1n18", "2n15", "2m1+3", "2m2", "2m3+2", "2m4+1", "2m5+1"}).status.ok());
    pty_process p{{COMBAT_PATH, "--table", fenetre.path().string()}, opts};
    ASSERT_TRUE(p.wait_for("> ")) << p.output();
    ASSERT_TRUE(p.wait_raw()) << p.output();
    const std::string &ecran = p.output();
    for (const char *etat : {"Béni (3),", "Concentration,", "À terre (2),", "Empoisonné (1),", "Étourdi (1)"})
        EXPECT_NE(ecran.find(etat), std::string::npos) << etat << " not in\n" << ecran;
    // The row, then the rest of the conditions from the same column.
    const std::string rang = "   2   15  Maëlle                     12/12      14  Béni (3), Concentration,";
    const auto debut = ecran.find(rang);
    ASSERT_NE(debut, std::string::npos) << ecran;
    const auto suite = ecran.find('\n', debut) + 1;
    const std::string continuation = ecran.substr(suite, ecran.find('\n', suite) - suite);
    const auto colonne = std::string{"   2   15  Maëlle                     12/12      14  "}.size() - 1;  // ë: 2 bytes
    EXPECT_EQ(continuation.find_first_not_of(' '), colonne) << continuation;
    for (const std::string &l : {ecran.substr(debut, suite - 1 - debut), continuation}) {
        std::size_t largeur = 0;
        for (const char c : l) largeur += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        EXPECT_LE(largeur, 79u) << l;
    }
    quitter(p);
}

// The window draws itself again at the terminal's new size, no key typed:
// taller, the whole fight fits; shorter again, it scrolls.
TEST_F(combat_session, TheWindowFollowsTheTerminalsSize) {
    ASSERT_TRUE(combat(fenetre.path(), {"A1", "30A3"}).status.ok());
    pty_process p{{COMBAT_PATH, "--table", fenetre.path().string()}, opts};
    ASSERT_TRUE(p.wait_for("> ")) << p.output();
    ASSERT_TRUE(p.wait_raw()) << p.output();
    EXPECT_EQ(p.output().find(" Gobelin 30 "), std::string::npos) << "24 lines show only the first ones";
    EXPECT_NE(p.output().find("↓ "), std::string::npos) << p.output();
    p.take_output();
    redimensionner(p, 60);
    ASSERT_TRUE(p.wait_for(" Gobelin 30 ")) << "not drawn again at 60 lines: [" << p.output() << "]";
    ASSERT_TRUE(p.wait_for("> ")) << p.output();
    EXPECT_EQ(p.output().find("↓ "), std::string::npos) << p.output();
    ASSERT_TRUE(p.wait_raw()) << p.output();
    p.take_output();
    redimensionner(p, 24);
    ASSERT_TRUE(p.wait_for("↓ ")) << "not drawn again at 24 lines: [" << p.output() << "]";
    quitter(p);
}

// ---------------------------------------------------------------------------
// The session of a game: three rounds, a fireball on three goblins, two
// attacks from attaque (the first hits, the second misses), a stunned hero,
// a hero at 0 who rolls against death and is healed, and an initiative
// changed mid-round.  Aldéric 30 PV, Maëlle 12 PV, goblins 7 PV.
//
// Each step: the command, who types it (the window, or attaque as a second
// writer) and what the window then shows that the rules give; for an
// attack that misses, nothing changes on the screen, and attaque says so.
enum class qui { fenetre, attaque };
struct etape {
    qui par;
    const char *commande;
    const char *ecran;
    const char *aussi = nullptr;  // a second thing the same screen shows
};

const etape partie[] = {
    {qui::fenetre, "A1", "Aldéric rejoint le combat (n° 1, PV 30)"},
    {qui::fenetre, "A2", "Maëlle rejoint le combat (n° 2, PV 12)"},
    {qui::fenetre, "3A3", "Gobelin 3 rejoint le combat (n° 5, PV 7)"},
    {qui::fenetre, "1n18", "Aldéric : initiative 18"},
    {qui::fenetre, "2n15", "Maëlle : initiative 15"},
    // One member's initiative is the group's.
    {qui::fenetre, "3n12", "   5   12  Gobelin 3"},
    {qui::fenetre, "s", "round 1 : au tour de Aldéric"},
    // The fireball: 5 pending, each goblin hit once.
    {qui::fenetre, "-5", "dégâts en attente : 5"},
    {qui::fenetre, "3-", "Gobelin 1 subit 5 dégâts : PV 2/7"},
    {qui::fenetre, "4-", "Gobelin 2 subit 5 dégâts : PV 2/7"},
    {qui::fenetre, "5-", "Gobelin 3 subit 5 dégâts : PV 2/7"},
    // Maëlle stunned for 1 round: her next turn is under it.
    {qui::fenetre, "2m5+1", "Étourdi (1)"},
    {qui::fenetre, "s", "round 1 : au tour de Maëlle", "Étourdi (1)"},
    // Aldéric, who has played, now after the goblins: nobody plays twice
    // or is skipped this round.
    {qui::fenetre, "1n10", "Aldéric : initiative 10"},
    {qui::fenetre, "s", "round 1 : au tour de Gobelin 1", "Maëlle : « Étourdi » prend fin"},
    // Gobelin 1 hits Maëlle: 15 + 4 = 19 against 14, 9 damage.
    {qui::attaque, "15+4/14*9", "dégâts en attente : 9 (attaque 15+4/14*9)"},
    {qui::fenetre, "2-", "Maëlle subit 9 dégâts : PV 3/12"},
    {qui::fenetre, "s", "round 1 : au tour de Gobelin 2"},
    // Gobelin 2 misses her: 4 + 4 = 8 against 14.
    {qui::attaque, "4+4/14*9", nullptr},
    {qui::fenetre, "s", "round 1 : au tour de Gobelin 3"},
    {qui::fenetre, "2-3", "Maëlle subit 3 dégâts : PV 0/12", "Maëlle tombe à 0 PV"},
    // Round 2 in the new order: Maëlle 15, the goblins 12, Aldéric 10.
    {qui::fenetre, "s", "round 2 : au tour de Maëlle",
     "▶  2   15  Maëlle                      0/12      14  mourant (0 réussites, 0"},
    {qui::fenetre, "2j8", "2j8 : Maëlle : jet contre la mort 8, échec (0 réussites, 1 échecs)"},
    {qui::fenetre, "s", "round 2 : au tour de Gobelin 1"},
    {qui::fenetre, "s", "round 2 : au tour de Gobelin 2"},
    {qui::fenetre, "s", "round 2 : au tour de Gobelin 3"},
    {qui::fenetre, "s", "round 2 : au tour de Aldéric"},
    {qui::fenetre, "2+4", "Maëlle récupère 4 PV : PV 4/12", "Maëlle revient au combat"},
    {qui::fenetre, "s", "round 3 : au tour de Maëlle"},
    {qui::fenetre, "s", "round 3 : au tour de Gobelin 1"},
};

TEST_F(combat_session, AGamePlayedInTheWindowEndsAsTheSameGameOnTheCommandLine) {
    pty_process p{{COMBAT_PATH, "--table", fenetre.path().string(), "--graine", "7"}, opts};
    ASSERT_TRUE(p.wait_for("> ")) << p.output();
    for (const etape &e : partie) {
        SCOPED_TRACE(e.commande);
        if (e.par == qui::fenetre) {
            tape(p, e.commande, e.ecran);
            if (e.aussi != nullptr) {
                ASSERT_TRUE(p.wait_for(e.aussi)) << "[" << e.aussi << "] not in [" << p.output() << "]";
            }
            continue;
        }
        ASSERT_TRUE(p.wait_raw()) << p.output();
        p.take_output();
        const auto r =
            e.par == qui::attaque ? attaque(fenetre.path(), e.commande) : combat(fenetre.path(), {e.commande});
        ASSERT_TRUE(r.status.ok()) << describe(r.status) << r.err << r.out;
        if (e.ecran == nullptr) {
            EXPECT_NE(r.out.find("contre 14 : raté\n"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("raté : aucun dégât en attente"), std::string::npos) << r.out;
        }
        // The other writer's change shows with no key.
        if (e.ecran != nullptr) {
            ASSERT_TRUE(p.wait_for(e.ecran)) << "[" << e.ecran << "] not in [" << p.output() << "]";
        }
    }
    quitter(p);

    // The same game typed on the command line, attaque and the roll against
    // death between the runs.
    strings commandes;
    const auto jouer = [&] {
        if (commandes.empty()) return;
        const auto r = combat(ligne.path(), commandes);
        ASSERT_TRUE(r.status.ok()) << describe(r.status) << r.err << r.out;
        commandes.clear();
    };
    for (const etape &e : partie) {
        if (e.par == qui::fenetre) {
            commandes.emplace_back(e.commande);
            continue;
        }
        jouer();
        const auto r = e.par == qui::attaque ? attaque(ligne.path(), e.commande) : combat(ligne.path(), {e.commande});
        ASSERT_TRUE(r.status.ok()) << describe(r.status) << r.err << r.out;
    }
    jouer();
    const std::string etat = json(fenetre.path());
    EXPECT_EQ(etat, json(ligne.path()));
    // What the rules give at the end: round 3, Gobelin 1's turn; Maëlle up
    // at 4, no longer stunned nor rolling; Aldéric untouched; each goblin at 2.
    for (
        const char *attendu :
        {R"({"version": 1, "round": 3, "actif": 3, "degats_en_attente": null,)",
         R"("nom": "Aldéric", "camp": "PJ", "initiative": 10, "pv": 30, "pv_max": 30, "pv_temp": 0, "defense": 15, "hors_combat": false, "etats": [])",
         R"("nom": "Maëlle", "camp": "PJ", "initiative": 15, "pv": 4, "pv_max": 12, "pv_temp": 0, "defense": 14, "hors_combat": false, "etats": [])",
         R"("nom": "Gobelin 1", "camp": "PNJ", "initiative": 12, "pv": 2,)",
         R"("nom": "Gobelin 2", "camp": "PNJ", "initiative": 12, "pv": 2,)",
         R"("nom": "Gobelin 3", "camp": "PNJ", "initiative": 12, "pv": 2,)"})
        EXPECT_NE(etat.find(attendu), std::string::npos) << attendu << "\nnot in\n" << etat;
    EXPECT_EQ(etat.find("jets_contre_la_mort"), std::string::npos) << etat;
}

}  // namespace
