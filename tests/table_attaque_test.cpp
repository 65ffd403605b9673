// SPDX-License-Identifier: MIT
// Attacks in process: the line's grammar, the rules' outcomes, the exact
// odds against brute-force enumeration of every roll, the crit forms of a
// damage formula, and the rolled attacks against their exact laws
// (chi-square at fixed seeds).
#include "table/regles/armes.hpp"
#include "table/regles/attaque.hpp"
#include "table/socle/erreur.hpp"
#include "table/fichiers/regles.hpp"
#include "toolkit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace table;

// Every sequence of n dice of f faces, given to `visit` as their sum.
void each_sum(int n, int f, const std::function<void(int)> &visit) {
    // Works like an odometer: the dice start all at 1, and each step raises the first die below f
    // after resetting every leading die already at f back to 1. For n = 2 and f = 3 the order is
    // (1,1), (2,1), (3,1), (1,2), and so on: f^n sequences in all, each visited once.
    std::vector<int> dice(static_cast<std::size_t>(n), 1);
    for (;;) {
        int sum = 0;
        for (const int d : dice) sum += d;
        visit(sum);
        std::size_t i = 0;
        while (i < dice.size() && dice[i] == f) dice[i++] = 1;
        // The carry ran past the last die, so every die was at f: that combination has just been
        // visited and the walk is over.
        if (i == dice.size()) return;
        ++dice[i];
    }
}

// The law of the natural roll kept, by counting every pair of rolls.
std::map<int, double> enumerated_law(int n, int f, avantage av) {
    // One entry per sequence, duplicates included, so each sum is weighted by how many sequences
    // give it.
    std::vector<int> sums;
    each_sum(n, f, [&](int s) { sums.push_back(s); });
    std::map<int, double> count;
    double total = 0;
    // Without advantage each sequence counts once. With advantage or disadvantage every ordered
    // pair of sequences counts once, keeping the higher or the lower sum. For 1d20 that is 400
    // pairs, and a kept 20 occurs in 39 of them.
    if (av == avantage::aucun) {
        for (const int s : sums) count[s] += 1, total += 1;
    } else {
        for (const int a : sums)
            for (const int b : sums) {
                count[av == avantage::avantage ? std::max(a, b) : std::min(a, b)] += 1;
                total += 1;
            }
    }
    // Counts become probabilities by dividing by the number of sequences or pairs, so the map's
    // values add up to 1.
    for (auto &[k, c] : count) c /= total;
    return count;
}

// Only a count of like dice is accepted: 1 to 20 dice of 2 to 1000 faces. The d may be upper case,
// d% stands for 1d100, and surrounding spaces are allowed. Modifiers, keep rules, a bare number
// and the empty text are all refused.
TEST(attaque_de, reads_plain_sums_of_like_dice_only) {
    struct de_case {
        const char *text;
        bool ok;
        int n, f;
    };
    const de_case cases[] = {
        // clang-format off
        {"1d20", true, 1, 20}, {"d20", true, 1, 20},   {"2d10", true, 2, 10}, {"3D6", true, 3, 6},
        {"d%", true, 1, 100},  {" 1d12 ", true, 1, 12}, {"20d1000", true, 20, 1000},
        {"1d20+1", false, 0, 0}, {"0d6", false, 0, 0}, {"21d6", false, 0, 0}, {"1d1", false, 0, 0},
        {"2d20kh1", false, 0, 0}, {"20", false, 0, 0}, {"", false, 0, 0},    {"1d1001", false, 0, 0},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto d = lire_de_attaque(c.text);
        ASSERT_EQ(d.has_value(), c.ok);
        if (d) {
            EXPECT_EQ(d->nombre, c.n);
            EXPECT_EQ(d->faces, c.f);
        }
    }
}

TEST(attaque_loi, equals_the_count_of_every_roll) {
    const struct { int n, f; } dice[] = {{1, 20}, {1, 6}, {2, 6}, {3, 4}, {2, 10}, {1, 100}};
    for (const auto &d : dice) {
        for (const avantage av : {avantage::aucun, avantage::avantage, avantage::desavantage}) {
            SCOPED_TRACE(std::to_string(d.n) + "d" + std::to_string(d.f) + " mode " +
                         std::to_string(static_cast<int>(av)));
            // The law under test, built directly from the die and the mode, is compared value by
            // value against the brute-force count.
            const loi_naturelle loi{de_attaque{d.n, d.f}, av};
            const auto exact = enumerated_law(d.n, d.f, av);
            EXPECT_EQ(loi.min(), d.n);
            EXPECT_EQ(loi.max(), d.n * d.f);
            double sum = 0;
            // The loop reaches one value beyond each end, so the law must give 0 outside [n, n·f]
            // as well as match inside it.
            for (int k = loi.min() - 1; k <= loi.max() + 1; ++k) {
                const auto it = exact.find(k);
                EXPECT_NEAR(loi.p(k), it == exact.end() ? 0.0 : it->second, 1e-13) << k;
                sum += loi.p(k);
            }
            EXPECT_NEAR(sum, 1.0, 1e-12);
        }
    }
}

// Within the rounding of doubles: the law is worked out in floating point.
TEST(attaque_loi, advantage_on_a_d20_by_hand) {
    // With advantage on a d20, p(k) = (k² − (k−1)²)/400 = (2k−1)/400: 39 for a 20, 1 for a 1, 19
    // for a 10. Disadvantage is the mirror, (41−2k)/400.
    const loi_naturelle a{de_attaque{1, 20}, avantage::avantage};
    const loi_naturelle d{de_attaque{1, 20}, avantage::desavantage};
    EXPECT_NEAR(a.p(20), 39.0 / 400, 1e-15);
    EXPECT_NEAR(a.p(1), 1.0 / 400, 1e-15);
    EXPECT_NEAR(a.p(10), 19.0 / 400, 1e-15);
    EXPECT_NEAR(d.p(1), 39.0 / 400, 1e-15);
    EXPECT_NEAR(d.p(20), 1.0 / 400, 1e-15);
}

// classer takes the natural roll, bonus, defence, crit threshold, die and rules. A threshold above
// the die's top, 21 here, means no roll crits.
TEST(attaque_regles, each_outcome_by_the_table_rules) {
    const de_attaque d20{1, 20};
    regles_attaque standard;
    // A copy of the default rules with both end rules turned off, so the natural 1 and 20 are
    // judged by their totals alone.
    regles_attaque sans_auto = standard;
    sans_auto.plus_bas_rate = false;
    sans_auto.plus_haut_touche = false;
    struct issue_case {
        const char *what;
        int naturel, bonus, defense, seuil;
        const regles_attaque *regles;
        issue expected;
    };
    const issue_case cases[] = {
        {"a natural 1 misses whatever the bonus", 1, 100, 5, 20, &standard, issue::echec_critique},
        {"a natural 20 crits whatever the bonus", 20, -100, 30, 20, &standard, issue::critique},
        {"the weapon's threshold 19 crits a 19", 19, -100, 30, 19, &standard, issue::critique},
        {"18 under a threshold of 19 is ordinary", 18, 0, 18, 19, &standard, issue::touche},
        {"the total meeting the defence hits", 10, 5, 15, 20, &standard, issue::touche},
        {"one short misses", 9, 5, 15, 20, &standard, issue::rate},
        {"no crits above the die: 20 still hits", 20, -100, 30, 21, &standard, issue::touche},
        {"rules without auto hit: 20 can miss", 20, 0, 25, 21, &sans_auto, issue::rate},
        {"rules without auto miss: 1 can hit", 1, 20, 15, 20, &sans_auto, issue::touche},
        {"rules without auto miss: 1 short misses plainly", 1, 0, 15, 20, &sans_auto, issue::rate},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(classer(c.naturel, c.bonus, c.defense, c.seuil, d20, *c.regles), c.expected);
    }
}

// The rules written again in the plainest way, for the enumeration below.
issue by_the_rules(int k, int bonus, int defense, int seuil, int lo, int hi, bool miss_low, bool hit_high) {
    // The order of the checks is the rule. The lowest roll's miss comes before the crit, the crit
    // ignores the defence, and the highest roll's automatic hit only applies when that roll is
    // below the threshold.
    if (miss_low && k == lo) return issue::echec_critique;
    if (k >= seuil) return issue::critique;
    if (hit_high && k == hi) return issue::touche;
    if (k + bonus >= defense) return issue::touche;
    return issue::rate;
}

// Checks every outcome's probability over a grid: bonus −6 to 12 in steps of 3, defence 4 to 30 in
// steps of 2, and thresholds from two below the die's top to one above it (no crits). The two end
// rules are switched on and off together.
TEST(attaque_chances, equal_the_count_of_every_roll) {
    const struct { int n, f; } dice[] = {{1, 20}, {2, 10}, {3, 6}};
    for (const auto &d : dice) {
        const de_attaque de{d.n, d.f};
        for (const avantage av : {avantage::aucun, avantage::avantage, avantage::desavantage}) {
            const auto law = enumerated_law(d.n, d.f, av);
            const loi_naturelle loi{de, av};
            for (const bool auto_rules : {true, false}) {
                regles_attaque r;
                r.plus_bas_rate = r.plus_haut_touche = auto_rules;
                for (int bonus = -6; bonus <= 12; bonus += 3)
                    for (int defense = 4; defense <= 30; defense += 2)
                        for (int seuil = de.max() - 2; seuil <= de.max() + 1; ++seuil) {
                            double want[4] = {0, 0, 0, 0};
                            // want is indexed by the integer value of issue. The four assertions
                            // below pair index 0 to 3 with echec_critique, rate, touche and
                            // critique.
                            for (const auto &[k, p] : law)
                                want[static_cast<int>(by_the_rules(k, bonus, defense, seuil, de.min(), de.max(),
                                                                   auto_rules, auto_rules))] += p;
                            const chances c = chances_attaque(loi, bonus, defense, seuil, de, r);
                            ASSERT_NEAR(c.echec_critique, want[0], 1e-12);
                            ASSERT_NEAR(c.rate, want[1], 1e-12);
                            ASSERT_NEAR(c.touche, want[2], 1e-12);
                            ASSERT_NEAR(c.critique, want[3], 1e-12);
                        }
            }
        }
    }
}

TEST(attaque_chances, by_hand_on_a_d20) {
    const de_attaque d20{1, 20};
    const regles_attaque r;
    // +5 against 15: a natural 10 to 20 hits, 20 crits.
    const chances plain = chances_attaque(loi_naturelle{d20, avantage::aucun}, 5, 15, 20, d20, r);
    // toucher() counts ordinary hits and crits together: naturals 10 to 20 are 11 of 20.
    EXPECT_NEAR(plain.toucher(), 11.0 / 20, 1e-15);
    EXPECT_NEAR(plain.critique, 1.0 / 20, 1e-15);
    EXPECT_NEAR(plain.echec_critique, 1.0 / 20, 1e-15);
    // With advantage both dice must miss: 1 - (9/20)^2.
    const chances adv = chances_attaque(loi_naturelle{d20, avantage::avantage}, 5, 15, 20, d20, r);
    // Both dice miss with probability (9/20)² = 81/400, so a hit is 319/400. A crit needs at least
    // one 20: 39/400.
    EXPECT_NEAR(adv.toucher(), 319.0 / 400, 1e-15);
    EXPECT_NEAR(adv.critique, 39.0 / 400, 1e-15);
    // Out of reach: only the crit range hits.
    const chances far = chances_attaque(loi_naturelle{d20, avantage::aucun}, 0, 40, 19, d20, r);
    // With bonus 0 against 40 no total reaches the defence. The threshold of 19 still crits on 19
    // and 20, so 2/20, all of it crits. The automatic hit on 20 adds nothing because that 20 is
    // already a crit.
    EXPECT_NEAR(far.toucher(), 2.0 / 20, 1e-15);
    EXPECT_NEAR(far.critique, 2.0 / 20, 1e-15);
}

// des_doubles appends the added dice terms again, and max_plus_jet appends their maximums.
// total_double leaves the text as it is. A multiplier stays with its dice: 1d6*10 has a maximum of
// 60 and 3*2d4 of 24. 4d6kh3 keeps three dice, so its maximum is 18. Spacing is kept and a
// constant alone is unchanged.
TEST(attaque_critique, rewrites_the_damage_formula_by_the_rules) {
    struct forme_case {
        const char *formule;
        DegatsCritiques forme;
        const char *expected;
    };
    const forme_case cases[] = {
        {"1d8+3", DegatsCritiques::des_doubles, "1d8+3+1d8"},
        {"1d8+3", DegatsCritiques::max_plus_jet, "1d8+3+8"},
        {"1d8+3", DegatsCritiques::total_double, "1d8+3"},
        {"2d6+1d4-1", DegatsCritiques::des_doubles, "2d6+1d4-1+2d6+1d4"},
        {"2d6+1d4-1", DegatsCritiques::max_plus_jet, "2d6+1d4-1+12+4"},
        {"1d8 3", DegatsCritiques::des_doubles, "1d8 3+1d8"},
        {"1d8 + 3", DegatsCritiques::max_plus_jet, "1d8 + 3+8"},
        {"1d6*10", DegatsCritiques::des_doubles, "1d6*10+1d6*10"},
        {"1d6*10", DegatsCritiques::max_plus_jet, "1d6*10+60"},
        {"3*2d4", DegatsCritiques::max_plus_jet, "3*2d4+24"},
        // A die taken off is a penalty: rolled once, crit or not.
        {"10-1d4", DegatsCritiques::des_doubles, "10-1d4"},
        {"10-1d4", DegatsCritiques::max_plus_jet, "10-1d4"},
        {"1d8-1d4+4", DegatsCritiques::des_doubles, "1d8-1d4+4+1d8"},
        {"4d6kh3+2", DegatsCritiques::max_plus_jet, "4d6kh3+2+18"},
        {"5", DegatsCritiques::des_doubles, "5"},
        {"D8+2", DegatsCritiques::des_doubles, "D8+2+D8"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formule);
        EXPECT_EQ(formule_critique(c.formule, c.forme), c.expected);
    }
}

// For des_doubles, 1d8+3 crits range from 1+3+1 = 5 to 8+3+8 = 19. For total_double they range
// from 2×4 = 8 to 2×11 = 22. For max_plus_jet they range from 1+3+8 = 12 to 19. 2d6+1d4 crits
// range from 6 to 32. The exacte flag must hold for every one of these.
TEST(attaque_critique, means_of_a_weapon_and_its_crit) {
    struct mean_case {
        const char *formule;
        DegatsCritiques forme;
        double normal, critique;
        long long crit_min, crit_max;
    };
    // By hand: 1d8 averages 4.5, 2d6 7, 1d4 2.5.
    const mean_case cases[] = {
        {"1d8+3", DegatsCritiques::des_doubles, 7.5, 12.0, 5, 19},
        {"1d8+3", DegatsCritiques::total_double, 7.5, 15.0, 8, 22},
        {"1d8+3", DegatsCritiques::max_plus_jet, 7.5, 15.5, 12, 19},
        {"2d6+1d4", DegatsCritiques::des_doubles, 9.5, 19.0, 6, 32},
        {"12", DegatsCritiques::des_doubles, 12.0, 12.0, 12, 12},
        {"12", DegatsCritiques::total_double, 12.0, 24.0, 24, 24},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formule);
        const degats_arme d = preparer_degats(c.formule, c.forme);
        EXPECT_DOUBLE_EQ(d.normal.moyenne, c.normal);
        EXPECT_DOUBLE_EQ(d.critique.moyenne, c.critique);
        EXPECT_EQ(d.critique.min, c.crit_min);
        EXPECT_EQ(d.critique.max, c.crit_max);
        EXPECT_TRUE(d.normal.exacte && d.critique.exacte);
    }
}

// Both the formula and its crit form must stay at or above 0 and at or below 10^12. 4dF+4 is never
// below 0, but its crit form 4dF+4+4dF can give −4. 1000d1000000*1000 tops at exactly 10^12, yet
// its crit form is double that, so the message names the crit form. Positions are 1-based, so in
// "1d8+" position 5 is just past the end.
TEST(attaque_critique, refuses_formulas_that_are_no_damage) {
    struct refus_case {
        const char *formule;
        const char *message;
    };
    const refus_case cases[] = {
        // clang-format off
        {"1d4-2", "formule « 1d4-2 » : elle peut donner -1, des dégâts sont positifs ou nuls"},
        {"2x1d6", "formule « 2x1d6 » : une seule formule, sans répétition (x)"},
        {"1d8+", "formule « 1d8+ » refusée en position 5 : nombre attendu"},
        {"", "formule «  » refusée en position 1 : formule vide"},
        {"4dF+4", "formule « 4dF+4 » : sa forme critique 4dF+4+4dF peut donner -4, des dégâts sont positifs ou nuls"},
        {"1000d1000000*1000000", "formule « 1000d1000000*1000000 » : elle peut donner 1000000000000000, plus que les "
                                 "1000000000000 de dégâts permis"},
        {"1000d1000000*1000", "formule « 1000d1000000*1000+1000d1000000*1000 » : elle peut donner 2000000000000, plus "
                              "que les 1000000000000 de dégâts permis"},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formule);
        try {
            preparer_degats(c.formule, DegatsCritiques::des_doubles);
            ADD_FAILURE() << "accepted";
        } catch (const table::Erreur &e) {
            EXPECT_EQ(std::string{e.what()}, c.message);
        }
    }
}

// ---------------------------------------------------------------------------
// The line.
// ---------------------------------------------------------------------------

attaque_saisie saisie(std::function<void(attaque_saisie &)> f) {
    // Starts from a default attaque_saisie and lets the lambda set the fields a case needs, so
    // every field it leaves alone is expected to stay at its default.
    attaque_saisie a;
    f(a);
    return a;
}

// An optional count with * makes a crowd, A or a gives advantage, and -A gives disadvantage. A
// natural roll can come before the sign of the bonus. After / comes the defence. Then * asks for
// the weapon's damage, or a typed amount after it, optionally followed by /n or *n. Omitted parts
// stay empty, even both numbers in "/".
TEST(attaque_ligne, reads_every_form) {
    struct ligne_case {
        const char *ligne;
        attaque_saisie expected;
    };
    const ligne_case cases[] = {
        {"5/15", saisie([](auto &a) { a.bonus = 5, a.defense = 15; })},
        {"-2/15", saisie([](auto &a) { a.bonus = -2, a.defense = 15; })},
        {"+3/12", saisie([](auto &a) { a.bonus = 3, a.defense = 12; })},
        {"0/0", saisie([](auto &a) { a.bonus = 0, a.defense = 0; })},
        {"14+5/15", saisie([](auto &a) { a.naturel = 14, a.bonus = 5, a.defense = 15; })},
        {"14-2/15", saisie([](auto &a) { a.naturel = 14, a.bonus = -2, a.defense = 15; })},
        {"14+/15", saisie([](auto &a) { a.naturel = 14, a.defense = 15; })},
        {"A5/15", saisie([](auto &a) { a.av = avantage::avantage, a.bonus = 5, a.defense = 15; })},
        {"a5/15", saisie([](auto &a) { a.av = avantage::avantage, a.bonus = 5, a.defense = 15; })},
        {"-A5/15", saisie([](auto &a) { a.av = avantage::desavantage, a.bonus = 5, a.defense = 15; })},
        {"-A-1/15", saisie([](auto &a) { a.av = avantage::desavantage, a.bonus = -1, a.defense = 15; })},
        {"A17+5/15", saisie([](auto &a) { a.av = avantage::avantage, a.naturel = 17, a.bonus = 5, a.defense = 15; })},
        {"5/15*", saisie([](auto &a) { a.bonus = 5, a.defense = 15, a.degats = mode_degats::arme; })},
        {"5/15*9", saisie([](auto &a) { a.bonus = 5, a.defense = 15, a.degats = mode_degats::main, a.valeur = 9; })},
        {"5/15*9/2", saisie([](auto &a) {
             a.bonus = 5, a.defense = 15, a.degats = mode_degats::main, a.valeur = 9, a.operation = '/', a.facteur = 2;
         })},
        {"5/15*9*2", saisie([](auto &a) {
             a.bonus = 5, a.defense = 15, a.degats = mode_degats::main, a.valeur = 9, a.operation = '*', a.facteur = 2;
         })},
        {"5/15*/2", saisie([](auto &a) {
             a.bonus = 5, a.defense = 15, a.degats = mode_degats::arme, a.operation = '/', a.facteur = 2;
         })},
        {"6*5/15", saisie([](auto &a) { a.nombre = 6, a.bonus = 5, a.defense = 15; })},
        {"6*A5/15*", saisie([](auto &a) {
             a.nombre = 6, a.av = avantage::avantage, a.bonus = 5, a.defense = 15, a.degats = mode_degats::arme;
         })},
        {"/15*", saisie([](auto &a) { a.defense = 15, a.degats = mode_degats::arme; })},
        {"5/", saisie([](auto &a) { a.bonus = 5; })},
        {"/", attaque_saisie{}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ligne);
        const lecture_attaque l = lire_attaque(c.ligne);
        // The stream after << is evaluated only on failure, when erreur is set.
        ASSERT_FALSE(l.erreur) << l.erreur->position << " " << l.erreur->message;
        ASSERT_TRUE(l.attaque);
        EXPECT_EQ(*l.attaque, c.expected);
    }
    // An empty line is neither an attack nor an error.
    const lecture_attaque vide = lire_attaque("");
    EXPECT_FALSE(vide.attaque);
    EXPECT_FALSE(vide.erreur);
}

// Positions are 1-based. In "5" and "5*", position 2 and 3 point just past the bonus, where / was
// expected. In "-1001/15" the position is the digits after the sign. The ranges the messages quote
// are a crowd of 1 to 1000, a bonus of −1000 to 1000, a defence of 0 to 10000, typed damage of 0
// to 1000000 and a factor of 1 to 100.
TEST(attaque_ligne, says_where_and_why_a_line_is_refused) {
    struct refus_case {
        const char *ligne;
        int position;
        const char *message;
    };
    const refus_case cases[] = {
        {"5", 2, "« / » attendu entre le bonus et la défense (5/15 par exemple)"},
        {"5*", 3, "« / » attendu entre le bonus et la défense (5/15 par exemple)"},
        {"5/15x", 5, "caractère inattendu « x »"},
        {"5A/15", 2, "caractère inattendu « A »"},
        {"+/15", 2, "nombre attendu"},
        {"14-/15", 4, "nombre attendu"},
        {"5/15*9/", 8, "nombre attendu"},
        {"5/15*9/0", 8, "les dégâts se divisent ou se multiplient par 1 à 100"},
        {"0*5/15", 1, "une foule compte de 1 à 1000 attaques"},
        {"1001*5/15", 1, "une foule compte de 1 à 1000 attaques"},
        {"1001/15", 1, "le bonus va de -1000 à 1000"},
        {"-1001/15", 2, "le bonus va de -1000 à 1000"},
        {"5/10001", 3, "la défense va de 0 à 10000"},
        {"5/15*1000001", 6, "les dégâts tapés vont de 0 à 1000000"},
        {"5/99999999999999999999", 3, "nombre trop grand"},
        {"5/15/2", 5, "caractère inattendu « / »"},
        {"AA5/15", 2, "caractère inattendu « A »"},
        {"5/15**", 7, "nombre attendu"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ligne);
        const lecture_attaque l = lire_attaque(c.ligne);
        ASSERT_TRUE(l.erreur);
        EXPECT_FALSE(l.attaque);
        EXPECT_EQ(l.erreur->position, c.position);
        EXPECT_EQ(l.erreur->message, c.message);
    }
}

// Every help example must parse, and only the empty example yields no attack.
TEST(attaque_ligne, every_example_of_the_grammar_is_read) {
    for (const forme_saisie &f : grammaire_attaque()) {
        SCOPED_TRACE(f.forme);
        const lecture_attaque l = lire_attaque(f.exemple);
        EXPECT_FALSE(l.erreur) << l.erreur->message;
        EXPECT_EQ(l.attaque.has_value(), !f.exemple.empty());
    }
}

// ---------------------------------------------------------------------------
// Resolution against a context.
// ---------------------------------------------------------------------------

struct with_weapon {
    arme a;
    degats_arme d;
    contexte_attaque ctx;
    // Builds a weapon numbered 1 with its prepared damage, under the given crit form. ctx then
    // points at this object's own a and d, so the object must outlive every use of ctx, including
    // copies of ctx like autre_de below.
    explicit with_weapon(const char *formule = "1d8+3", int bonus = 5, std::optional<int> critique = std::nullopt,
                         DegatsCritiques forme = DegatsCritiques::des_doubles) {
        a.numero = 1;
        a.nom = "Épée longue";
        a.degats = formule;
        a.bonus = bonus;
        a.critique = critique;
        ctx.regles.degats_critiques = forme;
        // The damage is prepared with the same crit form that was written into the context's
        // rules, so the two agree.
        d = preparer_degats(formule, forme);
        ctx.courante = &a;
        ctx.degats = &d;
    }
};

// Parses the line and prepares it against the context. A failure is reported through EXPECT, and
// the prepared attack is returned for the test to check.
attaque_prete prete(const char *ligne, const contexte_attaque &ctx) {
    const lecture_attaque l = lire_attaque(ligne);
    EXPECT_TRUE(l.attaque) << ligne;
    const preparation p = preparer(*l.attaque, ctx);
    EXPECT_FALSE(p.erreur) << ligne << ": " << p.erreur->message;
    return *p.attaque;
}

TEST(attaque_preparer, expected_damage_by_hand) {
    with_weapon w;  // 1d8+3, crit 1d8+3+1d8 (12 on average)
    struct moyenne_case {
        const char *ligne;
        double chance, moyenne;
        bool exacte;
    };
    const moyenne_case cases[] = {
        // Natural 10..19 hit (7.5), 20 crits (12).
        {"5/15*", 11.0 / 20, 10.0 / 20 * 7.5 + 1.0 / 20 * 12, true},
        // No damage asked, the weapon's bonus: its expectation all the same.
        {"/15", 11.0 / 20, 10.0 / 20 * 7.5 + 1.0 / 20 * 12, true},
        {"5/15**2", 11.0 / 20, 2 * (10.0 / 20 * 7.5 + 1.0 / 20 * 12), true},
        {"5/15*/2", 11.0 / 20, (10.0 / 20 * 7.5 + 1.0 / 20 * 12) / 2, false},
        // By hand: 9 halved is 4 on every hit.
        {"5/15*9/2", 11.0 / 20, 11.0 / 20 * 4, true},
        // The weapon's bonus (5) and the table's defence (15).
        {"/*", 11.0 / 20, 10.0 / 20 * 7.5 + 1.0 / 20 * 12, true},
        // With advantage: hits 319/400 of which 39/400 crit.
        {"A5/15*", 319.0 / 400, 280.0 / 400 * 7.5 + 39.0 / 400 * 12, true},
    };
    w.ctx.defense = 15;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ligne);
        const attaque_prete a = prete(c.ligne, w.ctx);
        EXPECT_NEAR(a.ch.toucher(), c.chance, 1e-15);
        ASSERT_TRUE(a.moyenne);
        EXPECT_NEAR(*a.moyenne, c.moyenne, 1e-12);
        EXPECT_EQ(a.moyenne_exacte, c.exacte);
    }
    // A weapon that crits from 19: 2 crits in 20, when the line calls on
    // the weapon; a line with its own bonus and damage, or with no damage,
    // is the rules' alone (crits on 20, nothing to expect without damage).
    with_weapon keen{"1d8+3", 5, 19};
    // With a threshold of 19, naturals 10 to 18 hit (9/20) and 19 to 20 crit (2/20). That gives
    // 9/20 × 7.5 + 2/20 × 12 = 4.575.
    keen.ctx.defense = 15;
    struct weapon_case {
        const char *ligne;
        bool arme;
        int seuil;
        std::optional<double> moyenne;
    };
    // The weapon's threshold applies whenever the line leans on the weapon, through its bonus or
    // its damage. "/15*9" takes the bonus from the weapon, so 19 applies, and the typed 9 counts
    // on every hit: 11/20 × 9. A line with its own bonus falls back to the rules' 20. Without
    // damage it has no expectation at all.
    const weapon_case weapon_cases[] = {
        {"5/15*", true, 19, 9.0 / 20 * 7.5 + 2.0 / 20 * 12},
        {"/15*9", true, 19, 11.0 / 20 * 9},
        {"/", true, 19, 9.0 / 20 * 7.5 + 2.0 / 20 * 12},
        {"5/15*9", false, 20, 11.0 / 20 * 9},
        {"5/15", false, 20, std::nullopt},
    };
    for (const auto &c : weapon_cases) {
        SCOPED_TRACE(c.ligne);
        const attaque_prete k = prete(c.ligne, keen.ctx);
        // arme tells whether the line drew on the current weapon. It is false exactly when the
        // line gives its own bonus.
        EXPECT_EQ(k.arme, c.arme);
        EXPECT_EQ(k.seuil_critique, c.seuil);
        ASSERT_EQ(k.moyenne.has_value(), c.moyenne.has_value());
        if (c.moyenne) {
            EXPECT_NEAR(*k.moyenne, *c.moyenne, 1e-12);
        }
    }
}

// nu has no weapon and no defence. w.ctx has a weapon but its defence is never set here. autre_de
// keeps w's weapon pointers but asks for a die that is not a plain sum of like dice, which the
// odds cannot handle.
TEST(attaque_preparer, refuses_what_the_context_lacks) {
    contexte_attaque nu;
    with_weapon w;
    contexte_attaque autre_de = w.ctx;
    autre_de.regles.de_attaque = "2d20kh1";
    struct refus_case {
        const char *ligne;
        const contexte_attaque *ctx;
        const char *message;
    };
    const refus_case cases[] = {
        // clang-format off
        {"5/15*", &nu, "aucune arme courante pour lancer ses dégâts : choisissez-en une dans armes (s1 par exemple) ou tapez les dégâts (*8)"},
        {"/15", &nu, "bonus manquant et aucune arme courante : tapez-le (5/15) ou choisissez une arme dans armes (s1)"},
        {"5/", &w.ctx, "défense inconnue : tapez-la après « / » (5/15) ou fixez-la dans armes (a15)"},
        {"21+5/15", &nu, "le dé d'attaque 1d20 donne de 1 à 20"},
        {"0+5/15", &nu, "le dé d'attaque 1d20 donne de 1 à 20"},
        {"3*14+5/15", &nu, "un dé physique ne vaut que pour une attaque : pas de foule avec R+B"},
        {"5/15", &autre_de, "de_attaque « 2d20kh1 » : les chances demandent une somme de dés semblables (1d20, 2d10, 3d6 ; 20 dés de 1000 faces au plus)"},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ligne);
        const lecture_attaque l = lire_attaque(c.ligne);
        ASSERT_TRUE(l.attaque);
        const preparation p = preparer(*l.attaque, *c.ctx);
        ASSERT_TRUE(p.erreur);
        EXPECT_EQ(p.erreur->message, c.message);
    }
}

// A natural given on the line is used as is. "1+30/15*9" still fails on the natural 1, and
// "20-10/15*9/2" crits on 20 despite a total of 10. The typed 9 is halved to 4 and not doubled on
// the crit. With no damage asked, degats stays empty.
TEST(attaque_resoudre, a_physical_die_draws_nothing) {
    with_weapon w;
    struct physique_case {
        const char *ligne;
        issue expected;
        int total;
        std::optional<long long> degats;
    };
    const physique_case cases[] = {
        // clang-format off
        {"14+5/15*9", issue::touche, 19, 9},     {"9+5/15*9", issue::rate, 14, std::nullopt},
        {"1+30/15*9", issue::echec_critique, 31, std::nullopt}, {"20-10/15*9/2", issue::critique, 10, 4},
        {"10+5/15*9*2", issue::touche, 15, 18},  {"10+5/15", issue::touche, 15, std::nullopt},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ligne);
        des_graine(7);
        const resultat_attaque r = resoudre(prete(c.ligne, w.ctx), w.ctx);
        EXPECT_EQ(r.resultat, c.expected);
        EXPECT_EQ(r.total, c.total);
        EXPECT_EQ(r.degats, c.degats);
        ASSERT_EQ(r.des.size(), 1u);
        EXPECT_EQ(r.des[0], r.jet);
        // The generator is where the seed left it.
        std::string after, fresh;
        // After seeding 7 and resolving, the next draw must equal the first draw of a fresh seed
        // 7. This proves that resolving a physical die consumed nothing from the generator.
        const long long a = lancer_formule("1d1000000", after);
        des_graine(7);
        EXPECT_EQ(lancer_formule("1d1000000", fresh), a);
    }
}

// Pearson's statistic of observed counts against exact probabilities; the
// bound is the 0.999 quantile for the degrees of freedom, so a sound
// generator passes at these fixed seeds and a skewed law does not.
double chi_square(const std::map<int, long long> &observed, const std::map<int, double> &law, long long n) {
    // Sums over the law's values only, and each of them must have p > 0 or the term divides by
    // zero. Every law built in this file keeps only positive entries. Observed values the law
    // lacks are reported separately below.
    double x2 = 0;
    for (const auto &[k, p] : law) {
        const auto it = observed.find(k);
        const double o = it == observed.end() ? 0.0 : static_cast<double>(it->second);
        const double e = p * static_cast<double>(n);
        x2 += (o - e) * (o - e) / e;
    }
    // A value outside the law cannot enter the sum, so it is flagged here as impossible instead.
    for (const auto &[k, o] : observed) EXPECT_TRUE(law.count(k)) << "impossible value " << k;
    return x2;
}

// Fixed seeds keep each run the same. 3d6 takes values 3 to 18, sixteen in all, so it has 15
// degrees of freedom, for which 37.70 is the 0.999 quantile. A d20 has 19 degrees of freedom and a
// bound of 43.82.
TEST(attaque_resoudre, rolled_natural_rolls_follow_the_exact_law) {
    // 0.999 quantiles of chi-square: 19 degrees of freedom (d20), 18 (3d6: 16 values... 15).
    const struct {
        const char *ligne;
        const char *de;
        int n, f;
        avantage av;
        double bound;
        unsigned seed;
    } cases[] = {
        {"5/15", "1d20", 1, 20, avantage::aucun, 43.82, 11},
        {"A5/15", "1d20", 1, 20, avantage::avantage, 43.82, 12},
        {"-A5/15", "1d20", 1, 20, avantage::desavantage, 43.82, 13},
        {"A5/15", "3d6", 3, 6, avantage::avantage, 37.70, 14},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string{c.ligne} + " " + c.de);
        contexte_attaque ctx;
        // The context has no weapon. Only the die comes from the rules, as text, which is how the
        // 3d6 case changes the attack die.
        ctx.regles.de_attaque = c.de;
        const attaque_prete a = prete(c.ligne, ctx);
        des_graine(c.seed);
        constexpr long long n = 40000;
        std::map<int, long long> seen;
        std::map<int, long long> outcomes;
        for (long long i = 0; i < n; ++i) {
            const resultat_attaque r = resoudre(a, ctx);
            // des holds one entry per roll of the attack die, whatever the number of dice in it:
            // two with advantage or disadvantage.
            ASSERT_EQ(r.des.size(), c.av == avantage::aucun ? 1u : 2u);
            ++seen[r.jet];
            ++outcomes[static_cast<int>(r.resultat)];
        }
        EXPECT_LT(chi_square(seen, enumerated_law(c.n, c.f, c.av), n), c.bound);
        // The outcomes against the enumerated chances (3 degrees of freedom).
        const chances ch = a.ch;
        std::map<int, double> law;
        // The four outcome probabilities come from the prepared chances. Zeros are dropped so no
        // expected count is 0. With four outcomes, 16.27 is the quantile for 3 degrees of freedom.
        for (const auto &[i, p] : {std::pair{issue::echec_critique, ch.echec_critique}, std::pair{issue::rate, ch.rate},
                                   std::pair{issue::touche, ch.touche}, std::pair{issue::critique, ch.critique}})
            if (p > 0) law[static_cast<int>(i)] = p;
        EXPECT_LT(chi_square(outcomes, law, n), 16.27);
    }
}

// A natural 20 crits against any defence. Under des_doubles, 1d4+1 becomes 2d4+1, with values 3 to
// 9: 7 values, bound 22.46. max_plus_jet gives a+5, with values 6 to 9, and total_double gives
// 2(a+1), with values 4, 6, 8 and 10. Each of those has 4 values, so the bound is 16.27.
TEST(attaque_resoudre, rolled_crit_damage_follows_its_law) {
    // Every attack of "20+0/99*" crits; des_doubles on 1d4+1 is 2d4+1.
    with_weapon w{"1d4+1", 0, std::nullopt, DegatsCritiques::des_doubles};
    with_weapon m{"1d4+1", 0, std::nullopt, DegatsCritiques::max_plus_jet};
    with_weapon t{"1d4+1", 0, std::nullopt, DegatsCritiques::total_double};
    std::map<int, double> doubles, max_plus, total;
    for (int a = 1; a <= 4; ++a) {
        max_plus[a + 1 + 4] += 0.25;
        total[2 * (a + 1)] += 0.25;
        for (int b = 1; b <= 4; ++b) doubles[a + b + 1] += 1.0 / 16;
    }
    const struct {
        with_weapon *w;
        std::map<int, double> *law;
        double bound;  // 0.999 quantile for the law's values less one
    } cases[] = {{&w, &doubles, 22.46}, {&m, &max_plus, 16.27}, {&t, &total, 16.27}};
    // Each case gets its own seed, 21, 22, 23, so the three runs draw differently yet repeat
    // exactly.
    unsigned seed = 21;
    for (const auto &c : cases) {
        const attaque_prete a = prete("20+0/99*", c.w->ctx);
        des_graine(seed++);
        constexpr long long n = 20000;
        std::map<int, long long> seen;
        for (long long i = 0; i < n; ++i) {
            const resultat_attaque r = resoudre(a, c.w->ctx);
            ASSERT_EQ(r.resultat, issue::critique);
            ASSERT_TRUE(r.degats);
            ++seen[static_cast<int>(*r.degats)];
        }
        EXPECT_LT(chi_square(seen, *c.law, n), c.bound);
    }
}

TEST(attaque_resoudre, ordinary_hits_roll_the_weapon_once) {
    with_weapon w{"1d6+2"};
    // A natural 19 is under the rules' threshold of 20, and 19 + 100 beats a defence of 0, so
    // every attack is an ordinary hit.
    const attaque_prete a = prete("19+100/0*", w.ctx);  // a natural 19: an ordinary hit
    des_graine(3);
    std::map<int, long long> seen;
    constexpr long long n = 12000;
    for (long long i = 0; i < n; ++i) {
        const resultat_attaque r = resoudre(a, w.ctx);
        ASSERT_EQ(r.resultat, issue::touche);
        ++seen[static_cast<int>(*r.degats)];
        // The detail names the weapon's own formula, not a crit form, which shows that the damage
        // was rolled once.
        ASSERT_NE(r.detail_degats.find("1d6+2 : "), std::string::npos) << r.detail_degats;
    }
    std::map<int, double> law;
    // 1d6+2 is uniform on 3 to 8: 6 values, 5 degrees of freedom, bound 20.52.
    for (int k = 3; k <= 8; ++k) law[k] = 1.0 / 6;
    EXPECT_LT(chi_square(seen, law, n), 20.52);
}

TEST(attaque_texte, numbers_as_a_french_player_reads_them) {
    EXPECT_EQ(pourcentage(0.55), "55 %");
    EXPECT_EQ(pourcentage(319.0 / 400), "79,75 %");
    EXPECT_EQ(pourcentage(1.0 / 3), "33,33 %");
    EXPECT_EQ(nombre_francais(4.35), "4,35");
    EXPECT_EQ(nombre_francais(2.0), "2");
    EXPECT_EQ(nombre_francais(-0.001), "0");
    EXPECT_EQ(nombre_francais(12.5), "12,5");
}

// The two keys of regles.toml that make the die's ends always miss and
// always hit reach the weapon odds and the rolled attack: each of the four
// settings against the count of every roll, and a physical die at each end.
TEST(attaque_regles, the_rules_file_sets_the_ends_of_the_die) {
    // An empty rules file turns both end rules on.
    EXPECT_TRUE(lire_regles_texte("", "regles.toml").plus_bas_rate);
    EXPECT_TRUE(lire_regles_texte("", "regles.toml").plus_haut_touche);
    // A word in quotes is refused where true or false is expected, naming the file, the line and
    // the key.
    try {
        lire_regles_texte("plus_haut_touche = \"oui\"\n", "regles.toml");
        ADD_FAILURE() << "a word accepted for true or false";
    } catch (const table::Erreur &e) {
        EXPECT_EQ(std::string{e.what()}, "regles.toml, ligne 1, clé « plus_haut_touche » : true ou false est attendu");
    }
    const char *weapons = "[[arme]]\nnom = \"Lance\"\ntype = \"mêlée\"\ndegats = \"1d6\"\nbonus = 0\n";
    struct die_case {
        const char *de;
        int n, f;
    } dice[] = {{"1d20", 1, 20}, {"3d6", 3, 6}};
    // Covers two dice and all four settings of the end rules. critique = 1000 puts the threshold
    // above every roll, so no roll crits and only the end rules and totals decide.
    for (const auto &d : dice)
        for (const bool bas : {true, false})
            for (const bool haut : {true, false}) {
                // No crits: the highest roll hits only by the rule.
                const std::string text = std::string{"de_attaque = \""} + d.de +
                                         "\"\ncritique = 1000\nplus_bas_rate = " + (bas ? "true" : "false") +
                                         "\nplus_haut_touche = " + (haut ? "true" : "false") + "\n";
                SCOPED_TRACE(text);
                const regles_attaque r = regles_d_attaque(lire_regles_texte(text, "regles.toml"));
                EXPECT_EQ(r.plus_bas_rate, bas);
                EXPECT_EQ(r.plus_haut_touche, haut);
                const auto armes = lire_armes_texte(weapons, "armes.toml", r);
                ASSERT_EQ(armes.size(), 1u);
                const int lo = d.n, hi = d.n * d.f;
                // Shifted by a bonus, every defence from where the lowest
                // roll hits to where the highest misses.
                for (const int bonus : {-3, 0, 4}) {
                    arme_prete a = armes[0];
                    a.a.bonus = bonus;
                    // The defence runs from lo + bonus − 1, where even the lowest roll's total
                    // reaches it, to hi + bonus + 1, where even the highest roll's total falls
                    // short. That way each end rule is the only thing that changes the count at
                    // its end.
                    for (int defense = lo + bonus - 1; defense <= hi + bonus + 1; ++defense) {
                        double hits = 0, total = 0;
                        // Mirrors the rules: with bas the lowest roll always misses, and with haut
                        // the highest always hits. Otherwise the total against the defence
                        // decides.
                        each_sum(d.n, d.f, [&](int k) {
                            total += 1;
                            if (bas && k == lo) return;
                            if ((haut && k == hi) || k + bonus >= defense) hits += 1;
                        });
                        const evaluation ev = evaluer(a, defense, r);
                        ASSERT_TRUE(ev.chance);
                        ASSERT_NEAR(*ev.chance, hits / total, 1e-12) << "bonus " << bonus << ", defence " << defense;
                    }
                }
                // A physical die at each end, far beyond or short of the defence.
                contexte_attaque ctx;
                ctx.regles = r;
                // The lowest roll plus 100 against 10 hits by its total, so only the rule turns it
                // into a critical failure. The highest roll minus 100 misses by its total, so only
                // the rule turns it into a hit.
                const std::string low = std::to_string(lo) + "+100/10";
                const std::string high = std::to_string(hi) + "-100/10";
                const resultat_attaque l = resoudre(prete(low.c_str(), ctx), ctx);
                EXPECT_EQ(l.resultat, bas ? issue::echec_critique : issue::touche);
                const resultat_attaque h = resoudre(prete(high.c_str(), ctx), ctx);
                EXPECT_EQ(h.resultat, haut ? issue::touche : issue::rate);
            }
}

}  // namespace
