// SPDX-License-Identifier: MIT
// Dice formulas in process: what is accepted and where a fault is reported,
// the bounds and means, the exact lines of fixed seeds, the draws without
// modulo bias, and the laws of the results against their exact
// distributions (chi-square at fixed seeds, so every run sees the same
// numbers).  Portable: also built for Windows and run under Wine, where
// the same seeds must give the same lines.
#include "toolkit.h"
#include "detail/dice/dice.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

namespace dice = toolkit::detail::dice;
using dice::fault;

constexpr std::int64_t i64_max = std::numeric_limits<std::int64_t>::max();

// ---------------------------------------------------------------------------
// Grammar.
// ---------------------------------------------------------------------------

struct accepted_case {
    const char *text;
    int repeat;
    std::size_t terms;
    std::int64_t min;
    std::int64_t max;
    const char *shown;  // the formula as the result line names it
};

TEST(dice_parse, accepts_the_notation_with_its_bounds) {
    const accepted_case cases[] = {
        // clang-format off
        {"3d6+2", 1, 2, 5, 20, "3d6+2"},
        {"d20", 1, 1, 1, 20, "d20"},
        {"D%", 1, 1, 1, 100, "D%"},
        {"4d6kh3", 1, 1, 3, 18, "4d6kh3"},
        {"4D6K3", 1, 1, 3, 18, "4D6K3"},
        {"4d6kl1", 1, 1, 1, 6, "4d6kl1"},
        {"4d6d1", 1, 1, 3, 18, "4d6d1"},
        {"4d6dl1", 1, 1, 3, 18, "4d6dl1"},
        {"4d6s1", 1, 1, 3, 18, "4d6s1"},
        {"4d6dh1", 1, 1, 3, 18, "4d6dh1"},
        {"4d6d0", 1, 1, 4, 24, "4d6d0"},
        {"2d20kh1", 1, 1, 1, 20, "2d20kh1"},
        {"1d6*10", 1, 2, 10, 60, "1d6*10"},
        {"1d20-2", 1, 2, -1, 18, "1d20-2"},
        {"2d6+1d4+3", 1, 3, 6, 19, "2d6+1d4+3"},
        {"2+3*1d6", 1, 3, 5, 20, "2+3*1d6"},         // '*' first
        {"1d20 5", 1, 2, 6, 25, "1d20 5"},            // blanks add
        {"  1d20   5  ", 1, 2, 6, 25, "1d20   5"},
        {"1d4 - 1d4", 1, 2, -3, 3, "1d4 - 1d4"},
        {"3d6!", 1, 1, 3, 103 * 6, "3d6!"},
        {"1d6!!", 1, 1, 1, 101 * 6, "1d6!!"},          // compounded: one die of up to 101 rolls
        {"3d6!p", 1, 1, 3, 3 * 6 + 100 * 5, "3d6!p"},   // each extra roll counts one less
        {"4d6kh", 1, 1, 1, 6, "4d6kh"},                 // no number: one die
        {"4d6k", 1, 1, 1, 6, "4d6k"},
        {"4d6dh", 1, 1, 3, 18, "4d6dh"},
        {"-1d6", 1, 1, -6, -1, "-1d6"},
        {"(1d6)", 1, 1, 1, 6, "(1d6)"},
        {"8d6/2", 1, 2, 4, 24, "8d6/2"},
        {"9d6/^2", 1, 2, 5, 27, "9d6/^2"},
        {"-7/2", 1, 2, -4, -4, "-7/2"},                 // rounded down, below zero too
        {"-7/^2", 1, 2, -3, -3, "-7/^2"},
        {"(1d6+2)*2", 1, 3, 6, 16, "(1d6+2)*2"},
        {"10+-2", 1, 2, 8, 8, "10+-2"},
        {"4d6min2", 1, 1, 8, 24, "4d6min2"},
        {"4d6max4min2", 1, 1, 8, 16, "4d6max4min2"},
        {"10d10>=8f1", 1, 1, -10, 10, "10d10>=8f1"},
        {"6d6<=2", 1, 1, 0, 6, "6d6<=2"},
        {"6d6<2", 1, 1, 0, 6, "6d6<2"},
        {"6d6=6", 1, 1, 0, 6, "6d6=6"},
        {"1d20+5 # \xe9p\xe9" "e longue ", 1, 2, 6, 25, "1d20+5"},
        {"2d6r1", 1, 1, 4, 12, "2d6r1"},
        {"2d6ro1", 1, 1, 2, 12, "2d6ro1"},
        {"2d6ro6", 1, 1, 2, 12, "2d6ro6"},            // once is no endless loop
        {"4dF", 1, 1, -4, 4, "4dF"},
        {"4df", 1, 1, -4, 4, "4df"},
        {"3dF!dh1", 1, 1, -3, 102, "3dF!dh1"},        // an explosion keeps a -1 from the drop
        {"10d10>=8", 1, 1, 0, 10, "10d10>=8"},
        {"10d10>8", 1, 1, 0, 10, "10d10>8"},
        {"10d10>=1", 1, 1, 10, 10, "10d10>=1"},
        {"10d10>=11", 1, 1, 0, 0, "10d10>=11"},
        {"5d10!>=8", 1, 1, 5, 5 * 10 + 100 * 10, "5d10!>=8"},  // a threshold, not a pool
        {"5d10!=10>=8", 1, 1, 0, 105, "5d10!=10>=8"},       // explode on 10, then count
        {"6d10!kh3", 1, 1, 3, 30, "6d10!kh3"},
        {"6x4d6kh3", 6, 1, 3, 18, "4d6kh3"},
        {"1000X 1d6", 1000, 1, 1, 6, "1d6"},
        {"7", 1, 1, 7, 7, "7"},
        {"1000d1000000", 1, 1, 1000, 1000000000, "1000d1000000"},
        {"1000d1000000*1000d1000000*9", 1, 3, 9000000, 9000000000000000000, "1000d1000000*1000d1000000*9"},
        {"9223372036854775807", 1, 1, i64_max, i64_max, "9223372036854775807"},
        {"1d6-9223372036854775807", 1, 2, 1 - i64_max, 6 - i64_max, "1d6-9223372036854775807"},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        dice::formula f;
        const dice::outcome o = dice::parse(c.text, f);
        ASSERT_EQ(o.error, fault::none) << dice::message(o.error) << " at " << o.position;
        EXPECT_EQ(o.position, 0);
        EXPECT_EQ(f.repeat, c.repeat);
        EXPECT_EQ(f.terms.size(), c.terms);
        EXPECT_EQ(f.min, c.min);
        EXPECT_EQ(f.max, c.max);
        EXPECT_EQ(f.text, c.shown);
        EXPECT_EQ(des_verifier(c.text, nullptr), TOOLKIT_DES_OK);
    }
}

struct refused_case {
    const char *text;
    int status;
    int position;
};

TEST(dice_parse, refuses_with_the_fault_and_its_position) {
    const refused_case cases[] = {
        // clang-format off
        {"", TOOLKIT_DES_VIDE, 1},
        {"   ", TOOLKIT_DES_VIDE, 4},
        {"3d", TOOLKIT_DES_FACES_ATTENDUES, 3},
        {"3d+1", TOOLKIT_DES_FACES_ATTENDUES, 3},
        {"3d 6", TOOLKIT_DES_FACES_ATTENDUES, 3},   // no blank inside a term
        {"1d6 d", TOOLKIT_DES_FACES_ATTENDUES, 6},
        {"1d\xc3\xa9", TOOLKIT_DES_FACES_ATTENDUES, 3},
        {"3d6+", TOOLKIT_DES_NOMBRE_ATTENDU, 5},
        {"3d6 + ", TOOLKIT_DES_NOMBRE_ATTENDU, 7},
        {"2x", TOOLKIT_DES_NOMBRE_ATTENDU, 3},
        {"4d6min", TOOLKIT_DES_NOMBRE_ATTENDU, 7},
        {"10d10>=8f", TOOLKIT_DES_NOMBRE_ATTENDU, 10},
        {"3d6!>", TOOLKIT_DES_NOMBRE_ATTENDU, 6},
        {"(1d6", TOOLKIT_DES_PARENTHESE, 5},
        {"(1d6 # x", TOOLKIT_DES_PARENTHESE, 6},
        {"1d6)", TOOLKIT_DES_CARACTERE, 4},
        {"1d6/0", TOOLKIT_DES_DIVISION, 4},
        {"1d6/(1d6-1)", TOOLKIT_DES_DIVISION, 4},
        {"1d6!>=1", TOOLKIT_DES_SEUIL, 4},
        {"1d6!r5", TOOLKIT_DES_SEUIL, 4},               // only 6 left, and it explodes
        {"1d6!!<7", TOOLKIT_DES_SEUIL, 4},
        {"4d6min5max3", TOOLKIT_DES_BORNES, 8},
        {"1d6 # \x1b[31m", TOOLKIT_DES_CARACTERE, 7},   // no control byte in a label
        {"4d6r", TOOLKIT_DES_NOMBRE_ATTENDU, 5},
        {"4d6ro", TOOLKIT_DES_NOMBRE_ATTENDU, 6},
        {"10d10>=", TOOLKIT_DES_NOMBRE_ATTENDU, 8},
        {"10d10>", TOOLKIT_DES_NOMBRE_ATTENDU, 7},
        {"+5", TOOLKIT_DES_CARACTERE, 1},
        {"5%", TOOLKIT_DES_CARACTERE, 2},
        {"1d6 x", TOOLKIT_DES_CARACTERE, 5},
        {"1d6x2", TOOLKIT_DES_CARACTERE, 4},
        {"abc", TOOLKIT_DES_CARACTERE, 1},
        {"1d6 % 2", TOOLKIT_DES_CARACTERE, 5},
        {"10d10>=8!", TOOLKIT_DES_CARACTERE, 9},     // the count closes the term
        {"5>3", TOOLKIT_DES_CARACTERE, 2},           // a count needs dice
        {"1d6**2", TOOLKIT_DES_CARACTERE, 5},
        {"()", TOOLKIT_DES_CARACTERE, 2},
        {"--", TOOLKIT_DES_NOMBRE_ATTENDU, 3},
        {"0d6", TOOLKIT_DES_NOMBRE_DE_DES, 1},
        {"1001d6", TOOLKIT_DES_NOMBRE_DE_DES, 1},
        {"2+99999999999999999999d6", TOOLKIT_DES_NOMBRE_DE_DES, 3},
        {"1d1", TOOLKIT_DES_NOMBRE_DE_FACES, 3},
        {"1d0", TOOLKIT_DES_NOMBRE_DE_FACES, 3},
        {"1d1000001", TOOLKIT_DES_NOMBRE_DE_FACES, 3},
        {"0x1d6", TOOLKIT_DES_REPETITIONS, 1},
        {" 1001x1d6", TOOLKIT_DES_REPETITIONS, 2},
        {"4d6kh5", TOOLKIT_DES_GARDE, 4},
        {"4d6d5", TOOLKIT_DES_GARDE, 4},
        {"2d20kl3", TOOLKIT_DES_GARDE, 5},
        {"1d6r6", TOOLKIT_DES_RELANCE, 4},
        {"1d6r99999", TOOLKIT_DES_RELANCE, 4},
        {"4dFr1", TOOLKIT_DES_RELANCE, 4},
        {"1d6!!!", TOOLKIT_DES_MODIFICATEUR_REPETE, 6},
        {"1d6!p!", TOOLKIT_DES_MODIFICATEUR_REPETE, 6},
        {"4d6min1min2", TOOLKIT_DES_MODIFICATEUR_REPETE, 8},
        {"3d6kh1kl1", TOOLKIT_DES_MODIFICATEUR_REPETE, 7},
        {"3d6r1ro2", TOOLKIT_DES_MODIFICATEUR_REPETE, 6},
        {"99999999999999999999", TOOLKIT_DES_NOMBRE_TROP_GRAND, 1},
        {"1d6+9223372036854775808", TOOLKIT_DES_NOMBRE_TROP_GRAND, 5},
        {"1d6>=99999999999999999999", TOOLKIT_DES_NOMBRE_TROP_GRAND, 6},
        {"1000d1000000*1000d1000000*10", TOOLKIT_DES_DEPASSEMENT, 26},
        {"9223372036854775807+1d6", TOOLKIT_DES_DEPASSEMENT, 20},
        {"0-9223372036854775807-2", TOOLKIT_DES_DEPASSEMENT, 22},
        {"9223372036854775807 1", TOOLKIT_DES_DEPASSEMENT, 20},  // the blank is the +
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        int position = -1;
        EXPECT_EQ(des_verifier(c.text, &position), c.status) << des_message(des_verifier(c.text, nullptr));
        EXPECT_EQ(position, c.position);
    }
}

TEST(dice_parse, no_formula_at_all_is_an_empty_one) {
    int position = -1;
    EXPECT_EQ(des_verifier(nullptr, &position), TOOLKIT_DES_VIDE);
    EXPECT_EQ(position, 1);
}

TEST(dice_parse, every_status_has_its_french_text) {
    EXPECT_STREQ(des_message(TOOLKIT_DES_NOMBRE_ATTENDU), "nombre attendu");
    EXPECT_STREQ(des_message(TOOLKIT_DES_CARACTERE), "caract\xe8re inattendu");
    for (int s = TOOLKIT_DES_OK; s <= TOOLKIT_DES_LOI_TROP_GRANDE; ++s) {
        SCOPED_TRACE(s);
        EXPECT_STRNE(des_message(s), "");
        EXPECT_STRNE(des_message(s), "erreur inconnue");
    }
    EXPECT_STREQ(des_message(-1), "erreur inconnue");
    EXPECT_STREQ(des_message(TOOLKIT_DES_LOI_TROP_GRANDE + 1), "erreur inconnue");
}

// ---------------------------------------------------------------------------
// Draws.
// ---------------------------------------------------------------------------

// A generator that gives the draws it was loaded with, in order.
struct scripted {
    std::vector<std::uint64_t> values;
    std::size_t next = 0;
    static std::uint64_t draw(void *self) {
        auto &s = *static_cast<scripted *>(self);
        return s.values.at(s.next++);
    }
};

__extension__ using product_t = unsigned __int128;

// The draw that gives face k (from 0) of a die of `faces` faces: the
// largest x with x * faces below (k + 1) * 2^64, whose low product is
// never among the few drawn again.
std::uint64_t face_draw(std::uint64_t faces, std::uint64_t k) {
    return static_cast<std::uint64_t>((((static_cast<product_t>(k) + 1) << 64) - 1) / faces);
}

TEST(dice_draw, one_face_per_draw_and_the_few_biased_products_drawn_again) {
    for (const std::int64_t faces : {2, 3, 6, 20, 100, 1000000}) {
        SCOPED_TRACE(testing::Message() << "d" << faces);
        const auto m = static_cast<std::uint64_t>(faces);
        // 0 times the faces has a low part of 0: below 2^64 mod faces, so
        // drawn again unless the faces divide 2^64.
        scripted s{{0, face_draw(m, m - 1), face_draw(m, 0)}};
        const dice::source draw{scripted::draw, &s};
        const bool power_of_two = (m & (m - 1)) == 0;
        EXPECT_EQ(dice::uniform_face(draw, 1, faces), power_of_two ? 1 : faces);
        EXPECT_EQ(s.next, power_of_two ? 1u : 2u);
        EXPECT_EQ(dice::uniform_face(draw, 1, faces), power_of_two ? faces : 1);
    }
    // Faces from -1 (Fudge), and a single face, which draws nothing.
    scripted fudge{{face_draw(3, 0), face_draw(3, 1), face_draw(3, 2)}};
    const dice::source draw{scripted::draw, &fudge};
    for (const int expected : {-1, 0, 1}) EXPECT_EQ(dice::uniform_face(draw, -1, 1), expected);
    EXPECT_EQ(dice::uniform_face(draw, 6, 6), 6);
    EXPECT_EQ(fudge.next, 3u);
}

// A face drawn: k (from 0) of a range of `faces`.
struct drawn {
    int faces;
    int k;
};

TEST(dice_draw, lines_show_each_die_in_the_order_rolled) {
    struct line_case {
        const char *formula;
        std::vector<drawn> draws;
        const char *line;
    };
    const line_case cases[] = {
        // clang-format off
        {"4d6kh3", {{6, 5}, {6, 1}, {6, 0}, {6, 4}}, "4d6kh3 : 6 2 (1) 5 = 13"},
        {"4d6kl1", {{6, 5}, {6, 1}, {6, 0}, {6, 4}}, "4d6kl1 : (6) (2) 1 (5) = 1"},
        {"4d6dh1", {{6, 5}, {6, 1}, {6, 0}, {6, 4}}, "4d6dh1 : (6) 2 1 5 = 8"},
        {"4d6d1", {{6, 2}, {6, 0}, {6, 0}, {6, 4}}, "4d6d1 : 3 1 (1) 5 = 9"},  // of two equal dice the first is kept
        {"4d6kh3", {{6, 3}, {6, 3}, {6, 3}, {6, 3}}, "4d6kh3 : 4 4 4 (4) = 12"},
        {"2d20kh", {{20, 3}, {20, 11}}, "2d20kh : (4) 12 = 12"},
        {"3d6!", {{6, 5}, {6, 5}, {6, 1}, {6, 0}, {6, 3}}, "3d6! : 6! 6! 2 1 4 = 19"},  // each new die may explode again
        {"2d6!kh1", {{6, 5}, {6, 2}, {6, 4}}, "2d6!kh1 : 6! (3) (5) = 6"},
        {"2d6!!", {{6, 5}, {6, 5}, {6, 1}, {6, 3}}, "2d6!! : 14! 4 = 18"},         // the extra rolls in the die
        {"2d6!p", {{6, 5}, {6, 5}, {6, 1}, {6, 3}}, "2d6!p : 6! 5! 1 4 = 16"},     // each extra one less
        {"2d10!>=9", {{10, 8}, {10, 2}, {10, 9}, {10, 0}}, "2d10!>=9 : 9! 3 10! 1 = 23"},
        {"2d6r2", {{6, 2}, {6, 0}, {4, 1}}, "2d6r2 : 3 4 = 7"},                    // a 1: one more among 3..6
        {"2d6ro1", {{6, 0}, {6, 1}, {6, 3}}, "2d6ro1 : 2 4 = 6"},                  // a 1 rolled again once
        {"4d6min2max5", {{6, 0}, {6, 5}, {6, 2}, {6, 1}}, "4d6min2max5 : 2 5 3 2 = 12"},
        {"5d10>=8", {{10, 7}, {10, 9}, {10, 0}, {10, 8}, {10, 6}}, "5d10>=8 : 8 10 1 9 7 = 3 succ\xe8s"},
        {"5d10>=8f1", {{10, 7}, {10, 9}, {10, 0}, {10, 8}, {10, 6}}, "5d10>=8f1 : 8 10 1 9 7 = 2 succ\xe8s"},
        {"4d6<=2", {{6, 0}, {6, 1}, {6, 2}, {6, 5}}, "4d6<=2 : 1 2 3 6 = 2 succ\xe8s"},
        {"3d10kh2>7", {{10, 7}, {10, 9}, {10, 8}}, "3d10kh2>7 : (8) 10 9 = 2 succ\xe8s"},
        {"4dF", {{3, 0}, {3, 1}, {3, 2}, {3, 2}}, "4dF : - 0 + + = 1"},
        {"2dF!!", {{3, 2}, {3, 2}, {3, 1}, {3, 0}}, "2dF!! : +2! - = 1"},
        {"2d6+1d4*2-3", {{6, 1}, {6, 4}, {4, 3}}, "2d6+1d4*2-3 : [2 5] + 4 * 2 - 3 = 12"},
        {"(1d6+2)*2", {{6, 2}}, "(1d6+2)*2 : (3 + 2) * 2 = 10"},
        {"3d6/2", {{6, 0}, {6, 1}, {6, 3}}, "3d6/2 : [1 2 4] / 2 = 3"},
        {"3d6/^2", {{6, 0}, {6, 1}, {6, 3}}, "3d6/^2 : [1 2 4] /^ 2 = 4"},
        {"-1d4+10", {{4, 2}}, "-1d4+10 : -3 + 10 = 7"},
        {"1d20+5 # \xe9p\xe9" "e ", {{20, 11}}, "1d20+5 # \xe9p\xe9" "e : 12 + 5 = 17"},
        {"1d20 5", {{20, 16}}, "1d20 5 : 17 + 5 = 22"},
        {"2d6>=5+1", {{6, 4}, {6, 5}}, "2d6>=5+1 : [5 6] + 1 = 3 succ\xe8s"},
        {"1d6r5*3", {{6, 0}}, "1d6r5*3 : 6 * 3 = 18"},  // a 1, then the one face left: no second draw
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formula);
        dice::formula f;
        ASSERT_EQ(dice::parse(c.formula, f).error, fault::none);
        scripted s;
        for (const drawn &d : c.draws)
            s.values.push_back(face_draw(static_cast<std::uint64_t>(d.faces), static_cast<std::uint64_t>(d.k)));
        const dice::source draw{scripted::draw, &s};
        dice::roll_result r;
        dice::roll(f, draw, r);
        std::string line;
        dice::format_line(f, r, line, dice::succes_latin1);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(s.next, s.values.size());
    }
}

TEST(dice_draw, an_exploding_term_stops_after_one_hundred_extra_dice) {
    dice::formula f;
    ASSERT_EQ(dice::parse("2d6!", f).error, fault::none);
    // Every die a 6.
    scripted s{std::vector<std::uint64_t>(102, face_draw(6, 5))};
    const dice::source draw{scripted::draw, &s};
    dice::roll_result r;
    dice::roll(f, draw, r);
    EXPECT_EQ(r.dice.size(), 102u);
    EXPECT_EQ(r.total, 102 * 6);
    EXPECT_EQ(s.next, 102u);
    // The first die brought the hundred: the last of them shows a 6 but
    // brings nothing, and the second die is left alone.
    EXPECT_TRUE(r.dice[99].exploded);
    EXPECT_FALSE(r.dice[100].exploded);
    EXPECT_FALSE(r.dice[101].exploded);
}

// ---------------------------------------------------------------------------
// Lines of fixed seeds: the toolkit's generator, seeded by des_graine, gives
// the same lines on every platform.
// ---------------------------------------------------------------------------

TEST(dice_seed, a_seed_gives_its_lines) {
    struct seeded_case {
        const char *formula;
        const char *line;
    };
    const seeded_case cases[] = {
        {"4d6kh3", "4d6kh3 : (2) 6 3 6 = 15"},
        {"2d20kh1", "2d20kh1 : (5) 13 = 13"},
        {"3d6+2", "3d6+2 : [3 5 1] + 2 = 11"},
        {"1d20 5", "1d20 5 : 7 + 5 = 12"},
        {"10d10>=8", "10d10>=8 : 1 10 5 7 8 4 5 2 6 6 = 2 succ\xe8s"},
        {"4dF", "4dF : - - 0 0 = -2"},
        {"3d6!", "3d6! : 5 3 1 = 9"},
        {"3x2d6", "2d6 : 6 4 = 10\n2d6 : 1 5 = 6\n2d6 : 4 1 = 5"},
        {"8d6/2", "8d6/2 : [2 4 6 6 4 3 4 1] / 2 = 15"},
        {"(1d6+2)*2", "(1d6+2)*2 : (2 + 2) * 2 = 8"},
        {"5d10!>=8", "5d10!>=8 : 3 10! 8! 10! 4 5 1 5 = 46"},
        {"10d10>=8f1", "10d10>=8f1 : 8 7 7 6 2 9 6 1 3 1 = 0 succ\xe8s"},
        {"4d6min2", "4d6min2 : 6 2 5 2 = 15"},
        {"3d6!!", "3d6!! : 3 2 1 = 6"},
        {"3d6!p", "3d6!p : 6! 0 4 5 = 15"},
    };
    des_graine(4);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formula);
        char line[256];
        long long total = 0;
        int position = -1;
        ASSERT_EQ(des_lancer(c.formula, line, sizeof line, &total, &position), TOOLKIT_DES_OK);
        EXPECT_STREQ(line, c.line);
        EXPECT_EQ(position, 0);
        const std::string text = c.line;
        const auto last = text.rfind("= ");
        EXPECT_EQ(total, std::stoll(text.substr(last + 2)));
    }
}

TEST(dice_seed, a_fault_rolls_nothing) {
    des_graine(7);
    char first[64];
    ASSERT_EQ(des_lancer("1d1000000", first, sizeof first, nullptr, nullptr), TOOLKIT_DES_OK);
    des_graine(7);
    char line[64] = "untouched";
    int position = 0;
    EXPECT_EQ(des_lancer("1d6+1d", line, sizeof line, nullptr, &position), TOOLKIT_DES_FACES_ATTENDUES);
    EXPECT_EQ(position, 7);
    EXPECT_STREQ(line, "untouched");
    char again[64];
    ASSERT_EQ(des_lancer("1d1000000", again, sizeof again, nullptr, nullptr), TOOLKIT_DES_OK);
    EXPECT_STREQ(again, first);
}

TEST(dice_seed, statistics_leave_the_generator_alone) {
    des_graine(11);
    char expected[64];
    ASSERT_EQ(des_lancer("1d1000000", expected, sizeof expected, nullptr, nullptr), TOOLKIT_DES_OK);
    des_graine(11);
    double mean = 0;
    int exact = 1;
    ASSERT_EQ(des_stats("6d10!kh3", nullptr, &mean, nullptr, &exact, nullptr), TOOLKIT_DES_OK);
    EXPECT_EQ(exact, 0);
    char line[64];
    ASSERT_EQ(des_lancer("1d1000000", line, sizeof line, nullptr, nullptr), TOOLKIT_DES_OK);
    EXPECT_STREQ(line, expected);
}

TEST(dice_seed, a_small_buffer_gets_the_totals_then_nothing) {
    des_graine(3);
    char full[8192];
    long long total = 0;
    ASSERT_EQ(des_lancer("1000d6", full, sizeof full, &total, nullptr), TOOLKIT_DES_OK);
    const std::string text = full;
    EXPECT_EQ(text.substr(0, 9), "1000d6 : ");
    EXPECT_EQ(text.substr(text.rfind(" = ")), " = " + std::to_string(total));

    des_graine(3);
    char small[32];
    long long again = 0;
    ASSERT_EQ(des_lancer("1000d6", small, sizeof small, &again, nullptr), TOOLKIT_DES_OK);
    EXPECT_EQ(again, total);
    EXPECT_EQ(std::string{small}, "1000d6 : ... = " + std::to_string(total));

    char tiny[8] = "x";
    EXPECT_EQ(des_lancer("1000d6", tiny, sizeof tiny, &again, nullptr), TOOLKIT_DES_TAMPON);
    EXPECT_STREQ(tiny, "");
    EXPECT_EQ(des_lancer("1d6", nullptr, 0, nullptr, nullptr), TOOLKIT_DES_TAMPON);
    // No buffer at all is no room, whatever size is claimed for it: the
    // total alone comes back.
    des_graine(3);
    EXPECT_EQ(des_lancer("1000d6", nullptr, 64, &again, nullptr), TOOLKIT_DES_TAMPON);
    EXPECT_EQ(again, total);
}

TEST(dice_seed, no_stream_is_a_write_that_fails_before_rolling) {
    des_graine(7);
    long long total = -1;
    int position = -1;
    EXPECT_EQ(des_lancer_flux("3d6", nullptr, &total, &position), TOOLKIT_DES_ECRITURE);
    EXPECT_EQ(total, -1);
    EXPECT_EQ(position, 0);
    // A formula's own fault still comes first.
    EXPECT_EQ(des_lancer_flux("3d", nullptr, nullptr, &position), TOOLKIT_DES_FACES_ATTENDUES);
    EXPECT_EQ(position, 3);
    // Nothing was drawn: the generator gives what the seed gives first.
    char first[64];
    char again[64];
    des_graine(7);
    ASSERT_EQ(des_lancer("3d6", first, sizeof first, nullptr, nullptr), TOOLKIT_DES_OK);
    des_graine(7);
    EXPECT_EQ(des_lancer_flux("3d6", nullptr, nullptr, nullptr), TOOLKIT_DES_ECRITURE);
    ASSERT_EQ(des_lancer("3d6", again, sizeof again, nullptr, nullptr), TOOLKIT_DES_OK);
    EXPECT_STREQ(again, first);
}

TEST(dice_seed, the_stream_gets_every_line_converted_for_display) {
    std::FILE *out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    des_graine(5);
    long long total = 0;
    ASSERT_EQ(des_lancer_flux("2x3d10>=6", out, &total, nullptr), TOOLKIT_DES_OK);
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
    std::fclose(out);

    des_graine(5);
    char latin1[256];
    ASSERT_EQ(des_lancer("2x3d10>=6", latin1, sizeof latin1, nullptr, nullptr), TOOLKIT_DES_OK);
    static char converted[TOOLKIT_CHFUNC_SIZE];
    EXPECT_EQ(text, std::string{acc(latin1, converted)} + "\n");
    EXPECT_EQ(total, std::stoll(text.substr(text.rfind("= ") + 2)));
}

// ---------------------------------------------------------------------------
// Minimum, mean and maximum.
// ---------------------------------------------------------------------------

TEST(dice_stats, means_are_exact_where_they_can_be) {
    struct stats_case {
        const char *formula;
        long long min;
        double mean;
        long long max;
    };
    const stats_case cases[] = {
        // clang-format off
        {"3d6", 3, 10.5, 18},
        {"3d6+2", 5, 12.5, 20},
        {"1d20 5", 6, 15.5, 25},
        {"4d6kh3", 3, 15869.0 / 1296, 18},
        {"4d6d1", 3, 15869.0 / 1296, 18},
        {"4d6dh1", 3, 14 - (6 - 979.0 / 1296), 18},    // 4 x 3.5 minus the highest
        {"2d20kh1", 1, 13.825, 20},
        {"2d20kl1", 1, 7.175, 20},
        {"1d6!", 1, 4.2, 101 * 6},
        {"1d6!!", 1, 4.2, 101 * 6},
        {"10d10>=8", 0, 3, 10},
        {"10d10>8", 0, 2, 10},
        {"4d10kh2>=8", 0, 1.2 - (4 * 0.027 * 0.7 + 2 * 0.0081), 2},  // E[C] - E[max(0, C - 2)]
        {"2d6!=6>=6", 0, 2 * 1.2 / 6, 102},
        {"2d6!>=6", 2, 8.4, 2 * 6 + 100 * 6},
        {"4dF", -4, 0, 4},
        {"1d6*10", 10, 35, 60},
        {"1d20-2", -1, 8.5, 18},
        {"2d6*2d6", 4, 49, 144},
        {"2d6r1", 4, 8, 12},
        {"1d6ro1", 1, 23.5 / 6, 6},
        {"d%", 1, 50.5, 100},
        {"6x4d6kh3", 3, 15869.0 / 1296, 18},
        {"1000d1000000", 1000, 500000500, 1000000000},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formula);
        long long lo = 0;
        long long hi = 0;
        double mean = 0;
        int exact = 0;
        ASSERT_EQ(des_stats(c.formula, &lo, &mean, &hi, &exact, nullptr), TOOLKIT_DES_OK);
        EXPECT_EQ(lo, c.min);
        EXPECT_EQ(hi, c.max);
        EXPECT_NEAR(mean, c.mean, 1e-9 * std::max(1.0, std::abs(c.mean)));
        EXPECT_EQ(exact, 1);
    }
    int position = 0;
    EXPECT_EQ(des_stats("4d6r", nullptr, nullptr, nullptr, nullptr, &position), TOOLKIT_DES_NOMBRE_ATTENDU);
    EXPECT_EQ(position, 5);
}

// A generator of its own for the tests that roll many times.
std::uint64_t test_next(void *context) { return (*static_cast<std::mt19937_64 *>(context))(); }

TEST(dice_stats, estimated_means_and_the_bounds_agree_with_rolls) {
    struct rolled_case {
        const char *formula;
        bool min_reached;  // the smallest value comes up in the rolls below
        bool max_reached;
    };
    const rolled_case cases[] = {
        // clang-format off
        {"3dF!dh1", true, false},
        {"2dF!kl1", true, false},
        {"3d4kh2+1d4", true, true},
        {"2d6ro3*1d4-1d6", true, true},
        {"4dF>=1", true, true},
        {"6d10!kh3", false, false},
        {"2d2!", true, false},
        // clang-format on
    };
    std::mt19937_64 generator{20240611u};
    const dice::source draw{test_next, &generator};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formula);
        dice::formula f;
        ASSERT_EQ(dice::parse(c.formula, f).error, fault::none);
        const dice::statistics st = dice::compute_statistics(f);
        dice::roll_result r;
        constexpr int rolls = 200000;
        std::int64_t lo = i64_max;
        std::int64_t hi = -i64_max;
        double sum = 0;
        double squares = 0;
        for (int k = 0; k < rolls; ++k) {
            dice::roll(f, draw, r);
            lo = std::min(lo, r.total);
            hi = std::max(hi, r.total);
            sum += static_cast<double>(r.total);
            squares += static_cast<double>(r.total) * static_cast<double>(r.total);
        }
        EXPECT_GE(lo, st.min);
        EXPECT_LE(hi, st.max);
        if (c.min_reached) {
            EXPECT_EQ(lo, st.min);
        }
        if (c.max_reached) {
            EXPECT_EQ(hi, st.max);
        }
        // The mean within five standard errors (the estimate has its own).
        const double mean = sum / rolls;
        const double error = std::sqrt((squares / rolls - mean * mean) / rolls);
        EXPECT_NEAR(st.mean, mean, 5 * error + (st.exact ? 0 : 5 * error));
    }
}

// ---------------------------------------------------------------------------
// Distributions: rolled through the toolkit's generator at a fixed seed, the
// counts against the exact law, bins with fewer than 5 expected merged.
// ---------------------------------------------------------------------------

// The chi-square statistic's bound at significance 0.001 (Wilson-Hilferty).
double chi_square_bound(int df) {
    const double z = 3.0902;
    const double a = 2.0 / (9.0 * df);
    return df * std::pow(1 - a + z * std::sqrt(a), 3);
}

struct chi_square_result {
    double statistic;
    int df;
};

// observed[k] counts of value k; law[k] its exact probability.
chi_square_result chi_square(const std::vector<long> &observed, const std::vector<double> &law) {
    const double n = [&] {
        double s = 0;
        for (const long o : observed) s += static_cast<double>(o);
        return s;
    }();
    double statistic = 0;
    int bins = 0;
    double o_acc = 0;
    double e_acc = 0;
    for (std::size_t k = 0; k < law.size(); ++k) {
        o_acc += static_cast<double>(observed[k]);
        e_acc += n * law[k];
        if (e_acc >= 5 || k + 1 == law.size()) {
            statistic += (o_acc - e_acc) * (o_acc - e_acc) / e_acc;
            ++bins;
            o_acc = e_acc = 0;
        }
    }
    return {statistic, bins - 1};
}

// Rolls `formula` `rolls` times from seed and counts the totals, offset so
// that the smallest total is bin 0.
std::vector<long> rolled_counts(const char *formula, unsigned seed, int rolls) {
    dice::formula f;
    EXPECT_EQ(dice::parse(formula, f).error, fault::none);
    std::vector<long> counts(static_cast<std::size_t>(f.max - f.min + 1), 0);
    des_graine(seed);
    const dice::source draw = dice::unit_source();
    dice::roll_result r;
    for (int k = 0; k < rolls; ++k) {
        dice::roll(f, draw, r);
        ++counts.at(static_cast<std::size_t>(r.total - f.min));
    }
    return counts;
}

void expect_law(const char *formula, unsigned seed, int rolls, const std::vector<double> &law) {
    SCOPED_TRACE(formula);
    const std::vector<long> counts = rolled_counts(formula, seed, rolls);
    ASSERT_EQ(counts.size(), law.size());
    const chi_square_result c = chi_square(counts, law);
    EXPECT_LT(c.statistic, chi_square_bound(c.df)) << "df " << c.df;
}

// The dice of one long roll are independent: for pairs of dice at a lag
// L, and for triples at lags a and b, the parity of their sum is even half
// the time.  A generator whose values obey a lagged relation (or faces
// taken several from one value) fails some lag by far.  A million d2 from
// a fixed seed; the bound is 6 standard deviations over some 1100 counts.
TEST(dice_draw, dice_of_one_long_roll_are_independent) {
    dice::formula f;
    ASSERT_EQ(dice::parse("1000d2", f).error, fault::none);
    des_graine(93938u);
    const dice::source draw = dice::unit_source();
    std::vector<int> faces;
    dice::roll_result r;
    for (int k = 0; k < 1000; ++k) {
        dice::roll(f, draw, r);
        for (const dice::die &d : r.dice) faces.push_back(static_cast<int>(d.value) & 1);
    }
    ASSERT_EQ(faces.size(), 1000000u);
    std::vector<int> lags;
    for (int l = 1; l <= 40; ++l) lags.push_back(l);
    for (const int l : {55, 63, 64, 93, 100, 127, 128, 156, 250, 256, 312, 500, 512, 623, 624, 625, 938, 1000, 1024})
        lags.push_back(l);
    const auto z_of = [&](auto &&even_at, int reach) {
        long even = 0;
        const long n = static_cast<long>(faces.size()) - reach;
        for (long j = reach; j < static_cast<long>(faces.size()); ++j) even += even_at(j) ? 1 : 0;
        const auto total = static_cast<double>(n);
        return (static_cast<double>(even) - total / 2.0) / std::sqrt(total / 4.0);
    };
    for (const int l : lags) {
        const double z = z_of(
            [&](long j) { return faces[static_cast<std::size_t>(j)] == faces[static_cast<std::size_t>(j - l)]; }, l);
        EXPECT_LT(std::abs(z), 6.0) << "lag " << l;
    }
    for (std::size_t a = 0; a < lags.size(); a += 3)
        for (std::size_t b = a + 1; b < lags.size(); b += 2) {
            const int la = lags[a];
            const int lb = lags[b];
            const double z = z_of(
                [&](long j) {
                    return ((faces[static_cast<std::size_t>(j)] + faces[static_cast<std::size_t>(j - la)] +
                             faces[static_cast<std::size_t>(j - lb)]) &
                            1) == 0;
                },
                std::max(la, lb));
            EXPECT_LT(std::abs(z), 6.0) << "lags " << la << " and " << lb;
        }
}

TEST(dice_law, every_face_equally_likely) {
    for (const int faces : {6, 20, 100}) {
        const std::string formula = "1d" + std::to_string(faces);
        expect_law(formula.c_str(), 1234u + static_cast<unsigned>(faces), 2000 * faces,
                   std::vector<double>(static_cast<std::size_t>(faces), 1.0 / faces));
    }
}

TEST(dice_law, four_d6_keeping_the_best_three) {
    std::vector<double> law(16, 0.0);  // totals 3..18
    for (int a = 1; a <= 6; ++a)
        for (int b = 1; b <= 6; ++b)
            for (int c = 1; c <= 6; ++c)
                for (int d = 1; d <= 6; ++d)
                    law[static_cast<std::size_t>(a + b + c + d - std::min({a, b, c, d}) - 3)] += 1.0 / 1296;
    expect_law("4d6kh3", 99u, 100000, law);
}

TEST(dice_law, advantage_is_the_higher_of_two_d20) {
    std::vector<double> law;
    for (int v = 1; v <= 20; ++v) law.push_back((2.0 * v - 1) / 400);
    expect_law("2d20kh1", 2024u, 100000, law);
}

TEST(dice_law, a_pool_counts_successes_binomially) {
    std::vector<double> law;
    for (int k = 0; k <= 10; ++k)
        law.push_back(std::tgamma(11.0) / (std::tgamma(k + 1.0) * std::tgamma(11.0 - k)) * std::pow(0.3, k) *
                      std::pow(0.7, 10 - k));
    expect_law("10d10>=8", 8u, 100000, law);
}

TEST(dice_law, an_exploding_d6_averages_four_point_two) {
    // One die: 3.5 per die, and 1/5 of an extra die on average.  Its
    // variance is 10.64.
    constexpr int rolls = 100000;
    const std::vector<long> counts = rolled_counts("1d6!", 66u, rolls);
    double sum = 0;
    for (std::size_t k = 0; k < counts.size(); ++k) sum += static_cast<double>(counts[k]) * static_cast<double>(k + 1);
    EXPECT_NEAR(sum / rolls, 4.2, 4 * std::sqrt(10.64 / rolls));
    // A total of 6 never stands: a 6 always brings another die.
    EXPECT_EQ(counts[5], 0);
    EXPECT_GT(counts[6], 0);
}

}  // namespace
