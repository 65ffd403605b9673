// SPDX-License-Identifier: MIT
// The rules of a fight against a small reference model written from their
// words in combat(6), not from the code: random sequences of joins,
// initiatives (the active one's included), turns, removals, damage down to
// 0, healing, rolls against death and conditions, then undo and redo
// through the database.  After every command the fight must be the
// model's: who plays, the round, hit points, the rolls against death and
// every condition with its turns left.
//
// The model's rules:
//   - every combatant able to play (standing, or a character dying) plays
//     once a round, in the order of play (initiative from the highest, those
//     without last, ties by arrival: the rules say "ordre");
//   - a round ends when everyone able has played; the round number counts
//     the wraps;
//   - who has played this round does not play again when its initiative
//     changes, who has not plays at the first place still to come (its new
//     one, or right after the current turn when that has passed);
//   - a combatant who joins or comes back during a round plays in it when
//     its place is still to come;
//   - a condition for N rounds lasts N of its bearer's turns begun after it
//     was placed: it ends at the end of the Nth (decompte_etats = fin_tour)
//     or at the start of the next (debut_tour);
//   - a character at 0 is dying: a physical roll of 20 gets it up with 1
//     hit point, 1 counts two failures, 10 or more a success, below a
//     failure; 3 successes: stable, 3 failures: dead (neither plays);
//     damage at 0 counts one failure (and makes a stable one dying again);
//     healing ends it.  A creature at 0 is out of the fight.
//   - undo brings back the fight exactly as it was before the command.

#include "table/base/etat.hpp"
#include "table/fichiers/donnees.hpp"
#include "table/fichiers/regles.hpp"
#include "table/regles/combat.hpp"
#include "table/regles/commande.hpp"
#include "table/socle/erreur.hpp"

#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace table;

struct EtatModele {
    std::string nom;
    int reste = 0;
    bool entame = false;  // a turn of the bearer has begun since it was placed
};

struct CombattantModele {
    int numero = 0;
    int arrivee = 0;
    bool pj = false;
    std::optional<long long> init;
    long long pv = 0, pv_max = 0;
    bool joue = false;  // has played this round
    bool mourant = false, stable = false, mort = false;
    int reussites = 0, echecs = 0;
    std::vector<EtatModele> etats;

    bool peut_jouer() const { return pv > 0 || (pj && mourant && !stable && !mort); }
};

struct Modele {
    bool debut_tour = false;
    int round = 0;
    std::optional<int> actif;
    int prochain = 1;
    std::vector<CombattantModele> c;  // in the order of play

    void ordonner() {
        std::stable_sort(c.begin(), c.end(), [](const CombattantModele &a, const CombattantModele &b) {
            if (a.init.has_value() != b.init.has_value()) return a.init.has_value();
            if (a.init && *a.init != *b.init) return *a.init > *b.init;
            return a.arrivee < b.arrivee;
        });
    }
    int index(int numero) const {
        for (std::size_t i = 0; i < c.size(); ++i)
            if (c[i].numero == numero) return static_cast<int>(i);
        return -1;
    }
    CombattantModele *trouver(int numero) {
        const int i = index(numero);
        return i < 0 ? nullptr : &c[static_cast<std::size_t>(i)];
    }
    // Joins or comes back during a round: plays in it if its place is ahead.
    void placer(int numero) {
        const int ici = actif ? index(*actif) : -1;
        const int lui = index(numero);
        if (round > 0 && ici >= 0) c[static_cast<std::size_t>(lui)].joue |= lui < ici;
    }
    void decompter(CombattantModele &x) {
        for (auto it = x.etats.begin(); it != x.etats.end();)
            if (it->entame && --it->reste == 0)
                it = x.etats.erase(it);
            else
                ++it;
    }
    void commencer_tour() {
        auto la =
            std::find_if(c.begin(), c.end(), [&](const auto &x) { return round > 0 && !x.joue && x.peut_jouer(); });
        if (la == c.end()) {
            ++round;
            for (auto &x : c) x.joue = false;
            la = std::find_if(c.begin(), c.end(), [](const auto &x) { return x.peut_jouer(); });
        }
        la->joue = true;
        actif = la->numero;
        if (debut_tour) decompter(*la);
        for (auto &e : la->etats) e.entame = true;
    }
    // s: false when refused.
    bool suivant() {
        if (std::none_of(c.begin(), c.end(), [](const auto &x) { return x.peut_jouer(); })) return false;
        if (actif && !debut_tour)
            if (auto *a = trouver(*actif)) decompter(*a);
        commencer_tour();
        return true;
    }
    void rejoindre(bool pj) {
        CombattantModele x;
        x.numero = x.arrivee = prochain++;
        x.pj = pj;
        x.pv = x.pv_max = pj ? 12 : 6;
        c.push_back(x);
        ordonner();
        placer(x.numero);
    }
    void initiative(int numero, long long v) {
        trouver(numero)->init = v;
        ordonner();
    }
    void retirer(int numero) {
        const bool etait_actif = actif == numero;
        c.erase(c.begin() + index(numero));
        if (etait_actif) {
            actif.reset();
            if (std::any_of(c.begin(), c.end(), [](const auto &x) { return x.peut_jouer(); })) commencer_tour();
        }
    }
    void degats(int numero, long long d) {
        CombattantModele &x = *trouver(numero);
        if (x.pv > 0) {
            x.pv = std::max(0LL, x.pv - d);
            if (x.pv == 0 && x.pj) x = mourir(x);
            return;
        }
        if (x.mourant && d > 0 && !x.mort) {
            if (x.stable) x.stable = false, x.reussites = x.echecs = 0;
            x.echecs = std::min(3, x.echecs + 1);
            x.mort = x.echecs >= 3;
        }
    }
    static CombattantModele mourir(CombattantModele x) {
        x.mourant = true;
        x.reussites = x.echecs = 0;
        x.stable = x.mort = false;
        return x;
    }
    void soins(int numero, long long v) {
        CombattantModele &x = *trouver(numero);
        const bool jouait = x.peut_jouer();
        const long long avant = x.pv;
        x.pv = std::min(x.pv_max, x.pv + v);
        if (avant <= 0 && x.pv > 0) x.mourant = x.stable = x.mort = false, x.reussites = x.echecs = 0;
        if (!jouait && x.peut_jouer()) placer(numero);
    }
    // cjN: false when refused.
    bool jet(int numero, int n) {
        CombattantModele &x = *trouver(numero);
        if (!x.mourant || x.pv > 0 || x.stable || x.mort) return false;
        if (n == 20) {
            x.pv = 1;
            x.mourant = false;
            x.reussites = x.echecs = 0;
            return true;
        }
        if (n == 1)
            x.echecs = std::min(3, x.echecs + 2);
        else if (n >= 10)
            ++x.reussites;
        else
            ++x.echecs;
        x.mort = x.echecs >= 3;
        x.stable = !x.mort && x.reussites >= 3;
        return true;
    }
    void etat(int numero, const std::string &nom, int n) {
        auto &es = trouver(numero)->etats;
        auto it = std::find_if(es.begin(), es.end(), [&](const auto &e) { return e.nom == nom; });
        if (it != es.end())
            *it = EtatModele{nom, n, false};
        else
            es.push_back(EtatModele{nom, n, false});
    }
};

// The fight and the model agree on everything the rules decide.
void comparer(const Scene &s, const Modele &m, const std::string &ou) {
    ASSERT_EQ(s.round, m.round) << ou;
    ASSERT_EQ(s.actif, m.actif) << ou;
    ASSERT_EQ(s.combattants.size(), m.c.size()) << ou;
    for (std::size_t i = 0; i < m.c.size(); ++i) {
        const Combattant &a = s.combattants[i];
        const CombattantModele &b = m.c[i];
        ASSERT_EQ(a.numero, b.numero) << ou << " (order of play)";
        ASSERT_EQ(a.pv, b.pv) << ou << " #" << b.numero;
        ASSERT_EQ(a.initiative, b.init) << ou << " #" << b.numero;
        ASSERT_EQ(a.jets.has_value(), b.mourant) << ou << " #" << b.numero;
        if (a.jets) {
            ASSERT_EQ(a.jets->reussites, b.reussites) << ou << " #" << b.numero;
            ASSERT_EQ(a.jets->echecs, b.echecs) << ou << " #" << b.numero;
            ASSERT_EQ(a.jets->stable, b.stable) << ou << " #" << b.numero;
            ASSERT_EQ(a.jets->mort, b.mort) << ou << " #" << b.numero;
        }
        ASSERT_EQ(a.etats.size(), b.etats.size()) << ou << " #" << b.numero;
        for (std::size_t k = 0; k < b.etats.size(); ++k) {
            ASSERT_EQ(a.etats[k].nom, b.etats[k].nom) << ou;
            ASSERT_EQ(a.etats[k].rounds, b.etats[k].reste) << ou << " #" << b.numero << " " << b.etats[k].nom;
        }
    }
}

const std::vector<Personnage> roster{{"Héros", "PJ", "12", 10, 0, ""}, {"Gobelin", "PNJ", "6", 10, 0, ""}};
const std::vector<EtatDefini> conditions{{"Béni", "", false}, {"Étourdi", "", false}};

// One random command, applied to the model; its text, and whether the
// model refuses it.
struct Coup {
    std::string texte;
    bool refuse = false;
};

Coup tirer(std::mt19937 &g, Modele &m) {
    const auto de = [&](int a, int b) { return std::uniform_int_distribution<int>{a, b}(g); };
    const int choix = m.c.empty() ? 0 : de(0, 99);
    const auto quelqu_un = [&] {
        return m.c[static_cast<std::size_t>(de(0, static_cast<int>(m.c.size()) - 1))].numero;
    };
    if (choix < 8 && m.c.size() < 8) {
        const bool pj = de(0, 1) == 0;
        m.rejoindre(pj);
        return {pj ? "A1" : "A2"};
    }
    if (choix < 22) {
        const int n = quelqu_un();
        const int v = de(1, 6);  // a small range: ties are common
        m.initiative(n, v);
        return {std::to_string(n) + "n" + std::to_string(v)};
    }
    if (choix < 25 && m.actif) {
        // The active one's initiative, mid-turn.
        const int v = de(1, 6);
        const int n = *m.actif;
        m.initiative(n, v);
        return {std::to_string(n) + "n" + std::to_string(v)};
    }
    if (choix < 55) return {"s", !m.suivant()};
    if (choix < 58 && m.c.size() > 1) {
        const int n = quelqu_un();
        m.retirer(n);
        return {std::to_string(n) + "r"};
    }
    if (choix < 70) {
        const int n = quelqu_un();
        const int d = de(1, 8);
        m.degats(n, d);
        return {std::to_string(n) + "-" + std::to_string(d)};
    }
    if (choix < 75) {
        const int n = quelqu_un();
        const int v = de(1, 4);
        m.soins(n, v);
        return {std::to_string(n) + "+" + std::to_string(v)};
    }
    if (choix < 87) {
        const int n = quelqu_un();
        const int j = de(1, 20);
        return {std::to_string(n) + "j" + std::to_string(j), !m.jet(n, j)};
    }
    const int n = quelqu_un();
    const int k = de(1, 2);
    const int d = de(1, 3);
    m.etat(n, conditions[static_cast<std::size_t>(k - 1)].nom, d);
    return {std::to_string(n) + "m" + std::to_string(k) + "+" + std::to_string(d)};
}

Regles regles_du_modele(bool debut_tour) {
    Regles r;
    r.departage = Departage::ordre;
    r.decompte_etats = debut_tour ? Decompte::debut_tour : Decompte::fin_tour;
    return r;
}

// Thousands of sequences in memory: the rules alone.
TEST(combat_model, every_sequence_of_commands_follows_the_rules) {
    for (const bool debut_tour : {false, true}) {
        const Regles regles = regles_du_modele(debut_tour);
        const Contexte ctx{regles, roster, conditions};
        for (unsigned graine = 0; graine < 1000; ++graine) {
            std::mt19937 g{graine};
            Modele m;
            m.debut_tour = debut_tour;
            Scene s;
            std::string histoire;
            for (int pas = 0; pas < 60; ++pas) {
                const Coup coup = tirer(g, m);
                histoire += " " + coup.texte;
                const std::string ou =
                    "seed " + std::to_string(graine) + (debut_tour ? " debut_tour" : "") + ":" + histoire;
                const Scene avant = s;
                bool refuse = false;
                try {
                    (void)appliquer(s, lire_commande(coup.texte), ctx);
                } catch (const ErreurCommande &) {
                    refuse = true;
                }
                ASSERT_EQ(refuse, coup.refuse) << ou;
                if (refuse) {
                    ASSERT_EQ(s, avant) << ou << ": a refused command changes nothing";
                }
                comparer(s, m, ou);
                if (HasFatalFailure()) return;
            }
        }
    }
}

// Through the database: each command committed, then undone and redone at
// random; undo gives back the fight exactly as it was.
TEST(combat_model, undo_and_redo_restore_the_exact_fight) {
    // Memory-backed when the machine has it: a commit's sync costs nothing
    // there, and the rules, not the disk, are what is tested.
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec)) setenv("TMPDIR", "/dev/shm", 1);
    testsupport::temp_dir d{"combat-modele"};
    const Regles regles = regles_du_modele(false);
    const Contexte ctx{regles, roster, conditions};
    for (unsigned graine = 0; graine < 20; ++graine) {
        const std::filesystem::path dossier = d.path() / std::to_string(graine);
        std::filesystem::create_directories(dossier);
        Base base{dossier};
        std::mt19937 g{graine + 100000};
        Modele m;
        std::vector<std::pair<Scene, Modele>> passe;  // before each command kept
        std::string histoire;
        for (int pas = 0; pas < 40; ++pas) {
            const std::string ou = "seed " + std::to_string(graine) + ":" + histoire;
            if (!passe.empty() && std::uniform_int_distribution<int>{0, 5}(g) == 0) {
                const Scene apres = base.scene();
                {
                    Transaction t{base};
                    (void)executer(t, lire_commande("p"), ctx);
                    t.valider();
                }
                ASSERT_EQ(base.scene(), passe.back().first) << ou << " p";
                {
                    Transaction t{base};
                    (void)executer(t, lire_commande("P"), ctx);
                    t.valider();
                }
                ASSERT_EQ(base.scene(), apres) << ou << " p P";
                {
                    Transaction t{base};
                    (void)executer(t, lire_commande("p"), ctx);
                    t.valider();
                }
                m = passe.back().second;
                passe.pop_back();
                histoire += " p";
                comparer(base.scene(), m, ou + " p");
                if (HasFatalFailure()) return;
                continue;
            }
            const Modele avant_modele = m;
            const Coup coup = tirer(g, m);
            histoire += " " + coup.texte;
            const Scene avant = base.scene();
            try {
                Transaction t{base};
                const Effet e = executer(t, lire_commande(coup.texte), ctx);
                t.valider();
                if (e.change) passe.emplace_back(avant, avant_modele);
            } catch (const ErreurCommande &) {
                ASSERT_TRUE(coup.refuse) << ou << histoire;
            }
            comparer(base.scene(), m, ou + " " + coup.texte);
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
