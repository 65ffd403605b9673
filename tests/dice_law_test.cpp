// SPDX-License-Identifier: MIT
// The exact law of a formula (des_loi, des_loi_resume) against laws worked
// out here by other means: every combination of faces enumerated, or, for
// exploding dice, a walk over the rolls one at a time with the term's
// allowance of extra rolls.  Then the roller against the same laws, by
// chi-square at fixed seeds: what is rolled follows what is announced.
#include "toolkit.h"
#include "detail/dice/dice.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

namespace dice = toolkit::detail::dice;
using law_map = std::map<std::int64_t, double>;

// Every combination of the dice (die k shows ranges[k].first ..
// ranges[k].second, all equally likely), each total given by fn.
law_map enumerate(const std::vector<std::pair<int, int>> &ranges,
                  const std::function<std::int64_t(const std::vector<int> &)> &fn) {
    law_map law;
    std::vector<int> faces;
    double weight = 1.0;
    for (const auto &[lo, hi] : ranges) {
        faces.push_back(lo);
        weight /= hi - lo + 1;
    }
    for (;;) {
        law[fn(faces)] += weight;
        std::size_t k = 0;
        while (k < faces.size() && faces[k] == ranges[k].second) faces[k] = ranges[k].first, ++k;
        if (k == faces.size()) return law;
        ++faces[k];
    }
}

std::vector<std::pair<int, int>> dice_of(int count, int lo, int hi) {
    return std::vector<std::pair<int, int>>(count, {lo, hi});
}

int sum(const std::vector<int> &v) { return std::accumulate(v.begin(), v.end(), 0); }

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(std::floor(static_cast<double>(a) / static_cast<double>(b)));
}
std::int64_t ceil_div(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(std::ceil(static_cast<double>(a) / static_cast<double>(b)));
}

// One exploding term, roll by roll: `count` dice of faces 1..faces, a roll
// meeting `explodes` brings one more while the term's 100 extra rolls last;
// `first` and `extra` give what a die's first and later rolls add.
// Compounding adds the same as exploding when the dice are only summed.
law_map walk_explosions(int count, int faces, const std::function<bool(int)> &explodes,
                        const std::function<int(int)> &first, const std::function<int(int)> &extra) {
    // A state: dice not started, extra rolls left, whether the next roll is
    // an extra one, the sum so far.  Each roll lowers 2 * dice + 2 * extras
    // + (next is extra) by 1 to 3, so states are taken level by level from
    // the highest.
    struct key_hash {
        std::size_t operator()(const std::array<int, 4> &k) const {
            return std::hash<std::int64_t>{}(((static_cast<std::int64_t>(k[0]) * 128 + k[1]) * 2 + k[2]) * 100000 +
                                             k[3]);
        }
    };
    using level = std::unordered_map<std::array<int, 4>, double, key_hash>;
    const int top = 2 * count + 2 * dice::max_extra + 1;
    std::vector<level> levels(static_cast<std::size_t>(top) + 1);
    levels[static_cast<std::size_t>(2 * count + 2 * dice::max_extra)][{count, dice::max_extra, 0, 0}] = 1.0;
    law_map law;
    for (int p = top; p >= 0; --p) {
        for (const auto &[k, prob] : levels[static_cast<std::size_t>(p)]) {
            const auto [left, extras, in_extra, total] = k;
            if (left == 0 && in_extra == 0) {
                law[total] += prob;
                continue;
            }
            for (int f = 1; f <= faces; ++f) {
                const int value = in_extra ? extra(f) : first(f);
                const bool more = explodes(f) && extras > 0;
                const std::array<int, 4> next{in_extra ? left : left - 1, more ? extras - 1 : extras, more ? 1 : 0,
                                              total + value};
                levels[static_cast<std::size_t>(2 * next[0] + 2 * next[1] + next[2])][next] += prob / faces;
            }
        }
        levels[static_cast<std::size_t>(p)].clear();
    }
    return law;
}

law_map code_law(const char *formula) {
    int count = 0;
    // Asked with no room: the count alone.
    EXPECT_EQ(des_loi(formula, nullptr, nullptr, 0, &count, nullptr), TOOLKIT_DES_TAMPON);
    std::vector<long long> totals(static_cast<std::size_t>(count));
    std::vector<double> probabilities(static_cast<std::size_t>(count));
    int again = 0;
    EXPECT_EQ(des_loi(formula, totals.data(), probabilities.data(), count, &again, nullptr), TOOLKIT_DES_OK);
    EXPECT_EQ(again, count);
    law_map law;
    for (int k = 0; k < count; ++k) {
        if (k > 0) {
            EXPECT_LT(totals[static_cast<std::size_t>(k) - 1], totals[static_cast<std::size_t>(k)]);
        }
        EXPECT_GT(probabilities[static_cast<std::size_t>(k)], 0.0);
        law[totals[static_cast<std::size_t>(k)]] = probabilities[static_cast<std::size_t>(k)];
    }
    return law;
}

void expect_same_law(const law_map &got, const law_map &expected) {
    double total = 0.0;
    for (const auto &[v, p] : got) total += p;
    EXPECT_NEAR(total, 1.0, 1e-9);
    for (const auto &[v, p] : expected) {
        const auto it = got.find(v);
        const double q = it == got.end() ? 0.0 : it->second;
        EXPECT_NEAR(q, p, 1e-9) << "total " << v;
    }
    for (const auto &[v, p] : got) EXPECT_TRUE(expected.count(v) > 0 || p < 1e-9) << "total " << v << " has " << p;
}

struct law_case {
    const char *formula;
    std::function<law_map()> expected;
};

// The notation's laws, each worked out here by other means.
std::vector<law_case> law_cases() {
    const auto d2 = [](int f) { return f == 2; };
    const auto same = [](int f) { return f; };
    return {
        // clang-format off
        {"4d6kh3", [] { return enumerate(dice_of(4, 1, 6), [](const std::vector<int> &v) { return sum(v) - *std::min_element(v.begin(), v.end()); }); }},
        {"2d20kh", [] { return enumerate(dice_of(2, 1, 20), [](const std::vector<int> &v) { return std::max(v[0], v[1]); }); }},
        {"3d8dh", [] { return enumerate(dice_of(3, 1, 8), [](const std::vector<int> &v) { return sum(v) - *std::max_element(v.begin(), v.end()); }); }},
        {"5d6/2", [] { return enumerate(dice_of(5, 1, 6), [](const std::vector<int> &v) { return floor_div(sum(v), 2); }); }},
        {"5d6/^2", [] { return enumerate(dice_of(5, 1, 6), [](const std::vector<int> &v) { return ceil_div(sum(v), 2); }); }},
        {"(1d6-4)/3", [] { return enumerate(dice_of(1, 1, 6), [](const std::vector<int> &v) { return floor_div(v[0] - 4, 3); }); }},
        {"(1d6+2)*2", [] { return enumerate(dice_of(1, 1, 6), [](const std::vector<int> &v) { return (v[0] + 2) * 2; }); }},
        {"2*(1d8+1d6)", [] { return enumerate({{1, 8}, {1, 6}}, [](const std::vector<int> &v) { return 2 * (v[0] + v[1]); }); }},
        {"-1d4+10", [] { return enumerate(dice_of(1, 1, 4), [](const std::vector<int> &v) { return 10 - v[0]; }); }},
        {"1d6*1d4-1d8", [] { return enumerate({{1, 6}, {1, 4}, {1, 8}}, [](const std::vector<int> &v) { return v[0] * v[1] - v[2]; }); }},
        {"12/(1d4+1d4)", [] { return enumerate({{1, 4}, {1, 4}}, [](const std::vector<int> &v) { return floor_div(12, v[0] + v[1]); }); }},
        {"4d6min2", [] { return enumerate(dice_of(4, 1, 6), [](const std::vector<int> &v) { int s = 0; for (int f : v) s += std::max(f, 2); return s; }); }},
        {"3d6max4min2", [] { return enumerate(dice_of(3, 1, 6), [](const std::vector<int> &v) { int s = 0; for (int f : v) s += std::clamp(f, 2, 4); return s; }); }},
        {"4d6min3kh2", [] { return enumerate(dice_of(4, 1, 6), [](const std::vector<int> &v) { std::vector<int> w; for (int f : v) w.push_back(std::max(f, 3)); std::sort(w.rbegin(), w.rend()); return w[0] + w[1]; }); }},
        {"5d10>=8f1", [] { return enumerate(dice_of(5, 1, 10), [](const std::vector<int> &v) { int s = 0; for (int f : v) s += (f >= 8) - (f <= 1); return s; }); }},
        {"6d6<=2", [] { return enumerate(dice_of(6, 1, 6), [](const std::vector<int> &v) { int s = 0; for (int f : v) s += f <= 2; return s; }); }},
        {"6d6<2", [] { return enumerate(dice_of(6, 1, 6), [](const std::vector<int> &v) { int s = 0; for (int f : v) s += f < 2; return s; }); }},
        {"6d6=6", [] { return enumerate(dice_of(6, 1, 6), [](const std::vector<int> &v) { int s = 0; for (int f : v) s += f == 6; return s; }); }},
        {"4d10kh2>=8", [] { return enumerate(dice_of(4, 1, 10), [](const std::vector<int> &v) { std::vector<int> w = v; std::sort(w.rbegin(), w.rend()); return (w[0] >= 8) + (w[1] >= 8); }); }},
        {"4dF+1", [] { return enumerate(dice_of(4, -1, 1), [](const std::vector<int> &v) { return sum(v) + 1; }); }},
        {"2d6ro2", [] { return enumerate(dice_of(4, 1, 6), [](const std::vector<int> &v) { return (v[0] <= 2 ? v[1] : v[0]) + (v[2] <= 2 ? v[3] : v[2]); }); }},
        {"3d6r2", [] { return enumerate(dice_of(3, 3, 6), [](const std::vector<int> &v) { return sum(v); }); }},
        {"1d20+5 # \xc3\xa9p\xc3\xa9" "e", [] { return enumerate(dice_of(1, 1, 20), [](const std::vector<int> &v) { return v[0] + 5; }); }},
        // Explosions, roll by roll, with the term's allowance of extra rolls.
        {"3d6!", [same] { return walk_explosions(3, 6, [](int f) { return f == 6; }, same, same); }},
        {"3d6!!", [same] { return walk_explosions(3, 6, [](int f) { return f == 6; }, same, same); }},
        {"2d6!>=5", [same] { return walk_explosions(2, 6, [](int f) { return f >= 5; }, same, same); }},
        {"2d6!p", [same] { return walk_explosions(2, 6, [](int f) { return f == 6; }, same, [](int f) { return f - 1; }); }},
        {"2d4!p<=1", [same] { return walk_explosions(2, 4, [](int f) { return f <= 1; }, same, [](int f) { return f - 1; }); }},
        {"3d10!>8>=8", [] { return walk_explosions(3, 10, [](int f) { return f > 8; }, [](int f) { return f >= 8 ? 1 : 0; }, [](int f) { return f >= 8 ? 1 : 0; }); }},
        // Thirty dice exploding three times in four: the allowance of 100
        // extra rolls runs out about one time in three.
        {"30d4!>=2", [same] { return walk_explosions(30, 4, [](int f) { return f >= 2; }, same, same); }},
        {"30d4!p>=2", [same] { return walk_explosions(30, 4, [](int f) { return f >= 2; }, same, [](int f) { return f - 1; }); }},
        {"30d4!!>=2", [same] { return walk_explosions(30, 4, [](int f) { return f >= 2; }, same, same); }},
        {"60d2!", [d2, same] { return walk_explosions(60, 2, d2, same, same); }},
        // clang-format on
    };
}

TEST(dice_exact_law, agrees_with_laws_worked_out_by_enumeration) {
    for (const law_case &c : law_cases()) {
        SCOPED_TRACE(c.formula);
        expect_same_law(code_law(c.formula), c.expected());
    }
}

TEST(dice_exact_law, a_compounded_die_held_or_counted_is_one_die) {
    // 2d6!!min8: each die its compounded total (6 + ... when a 6 comes up),
    // at least 8.  Worked out over chains of up to 20 sixes (the rest is
    // below 1e-15).
    law_map one;
    double reach = 1.0;
    for (int sixes = 0; sixes < 20; ++sixes, reach /= 6)
        for (int last = 1; last <= 5; ++last) one[std::max(8, 6 * sixes + last)] += reach / 6;
    law_map two;
    for (const auto &[a, pa] : one)
        for (const auto &[b, pb] : one) two[a + b] += pa * pb;
    const law_map got = code_law("2d6!!min8");
    for (const auto &[v, p] : two) EXPECT_NEAR(got.count(v) ? got.at(v) : 0.0, p, 1e-9) << v;
    // Counted: dice whose compounded total reaches 10 (the explosion's own
    // threshold written out, or ">=10" would be it).
    double reach10 = 0.0;
    for (const auto &[v, p] : one) reach10 += v >= 10 ? p : 0.0;
    const law_map pool = code_law("3d6!!=6>=10");
    for (int k = 0; k <= 3; ++k) {
        const double expected = std::tgamma(4.0) / (std::tgamma(k + 1.0) * std::tgamma(4.0 - k)) *
                                std::pow(reach10, k) * std::pow(1 - reach10, 3 - k);
        EXPECT_NEAR(pool.at(k), expected, 1e-9) << k;
    }
}

TEST(dice_exact_law, large_formulas_have_their_known_moments) {
    struct moment_case {
        const char *formula;
        double mean;
        double variance;  // negative: not checked
    };
    // Means of keep and drop from the closed form of des_stats (the
    // binomial counts of dice reaching each face), a method of its own.
    const auto stats_mean = [](const char *formula) {
        double mean = 0.0;
        int exact = 0;
        EXPECT_EQ(des_stats(formula, nullptr, &mean, nullptr, &exact, nullptr), TOOLKIT_DES_OK);
        EXPECT_EQ(exact, 1);
        return mean;
    };
    const moment_case cases[] = {
        {"1000d6", 3500.0, 1000 * 35.0 / 12},
        {"20d20kh10", stats_mean("20d20kh10"), -1},
        {"100d6kh50", stats_mean("100d6kh50"), -1},
        {"10d6!", 42.0, -1},
        {"1000d2!", stats_mean("1000d2!"), -1},
        {"300d1000", 300 * 500.5, 300 * (1000.0 * 1000 - 1) / 12},
        {"100d10>=8f1", 100 * 0.2, 100 * (0.3 + 0.1 - 0.2 * 0.2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formula);
        double mean = 0.0;
        double deviation = 0.0;
        long long lo = 0;
        long long hi = 0;
        long long median = 0;
        ASSERT_EQ(des_loi_resume(c.formula, &mean, &deviation, &lo, &hi, &median, nullptr), TOOLKIT_DES_OK);
        EXPECT_NEAR(mean, c.mean, 1e-7 * std::max(1.0, c.mean));
        if (c.variance >= 0) {
            EXPECT_NEAR(deviation * deviation, c.variance, 1e-6 * c.variance);
        }
        EXPECT_LE(lo, median);
        EXPECT_LE(median, hi);
    }
}

TEST(dice_exact_law, the_summary_reads_the_law) {
    double mean = 0.0;
    double deviation = 0.0;
    long long lo = 0;
    long long hi = 0;
    long long median = 0;
    ASSERT_EQ(des_loi_resume("4d6kh3", &mean, &deviation, &lo, &hi, &median, nullptr), TOOLKIT_DES_OK);
    EXPECT_NEAR(mean, 15869.0 / 1296, 1e-12);
    EXPECT_EQ(lo, 3);
    EXPECT_EQ(hi, 18);
    EXPECT_EQ(median, 12);  // P(<= 11) = 0.438, P(<= 12) = 0.566
    ASSERT_EQ(des_loi_resume("1d6", &mean, &deviation, &lo, &hi, &median, nullptr), TOOLKIT_DES_OK);
    EXPECT_EQ(median, 3);  // exactly one half at 3
    EXPECT_NEAR(deviation, std::sqrt(35.0 / 12), 1e-12);
    // The smallest and largest totals that can happen, not the bounds:
    // 1d6!! never shows 6 (a 6 always brings more).
    const law_map l = code_law("1d6!!");
    EXPECT_EQ(l.count(6), 0u);
    EXPECT_GT(l.at(7), 0.0);
}

TEST(dice_exact_law, refuses_laws_too_large_to_work_out) {
    const char *refused[] = {
        "1000d1000000",         // a billion totals
        "1d1000000*1d1000000",  // a product of two wide laws
        "1000d1000ro1*1d6",     // too long by far
        "6d10!kh3",             // keep among dice exploding into new ones
        "3d6!p=6>=4",           // a penetrating pool
    };
    for (const char *formula : refused) {
        SCOPED_TRACE(formula);
        int count = -1;
        EXPECT_EQ(des_loi(formula, nullptr, nullptr, 0, &count, nullptr), TOOLKIT_DES_LOI_TROP_GRANDE);
        EXPECT_EQ(des_loi_resume(formula, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
                  TOOLKIT_DES_LOI_TROP_GRANDE);
    }
    int position = 0;
    EXPECT_EQ(des_loi("3d6+", nullptr, nullptr, 0, nullptr, &position), TOOLKIT_DES_NOMBRE_ATTENDU);
    EXPECT_EQ(position, 5);
    // Room for fewer totals than there are: the count, nothing written.
    long long totals[3] = {-1, -1, -1};
    double probabilities[3] = {-1, -1, -1};
    int count = 0;
    EXPECT_EQ(des_loi("1d6", totals, probabilities, 3, &count, nullptr), TOOLKIT_DES_TAMPON);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(totals[0], -1);
}

// ---------------------------------------------------------------------------
// The rolls follow the laws.
// ---------------------------------------------------------------------------

// Wilson-Hilferty: the chi-square quantile at 1 - 1e-6 (z = 4.753), so a
// fixed seed that passes keeps passing and a real fault fails.
double chi_square_bound(int df) {
    const double z = 4.753;
    const double a = 2.0 / (9.0 * df);
    return df * std::pow(1 - a + z * std::sqrt(a), 3);
}

std::uint64_t test_next(void *context) { return (*static_cast<std::mt19937_64 *>(context))(); }

TEST(dice_exact_law, rolls_of_every_notation_follow_their_law) {
    std::mt19937_64 generator{20261212u};
    const dice::source draw{test_next, &generator};
    for (const law_case &c : law_cases()) {
        SCOPED_TRACE(c.formula);
        const law_map expected = c.expected();
        dice::formula f;
        ASSERT_EQ(dice::parse(c.formula, f).error, dice::fault::none);
        constexpr int rolls = 20000;
        std::map<std::int64_t, long> counts;
        dice::roll_result r;
        for (int k = 0; k < rolls; ++k) {
            dice::roll(f, draw, r);
            ++counts[r.total];
            ASSERT_GT(expected.count(r.total), 0u) << "a total the law does not have: " << r.total;
        }
        // Totals merged from the left until each bin expects 5 rolls.
        double statistic = 0.0;
        int bins = 0;
        double observed = 0.0;
        double wanted = 0.0;
        std::size_t left = expected.size();
        for (const auto &[v, p] : expected) {
            observed += static_cast<double>(counts[v]);
            wanted += rolls * p;
            if (--left == 0 || wanted >= 5) {
                if (wanted > 0) statistic += (observed - wanted) * (observed - wanted) / wanted;
                ++bins;
                observed = wanted = 0.0;
            }
        }
        if (bins > 1) {
            EXPECT_LT(statistic, chi_square_bound(bins - 1)) << bins - 1 << " degrees of freedom";
        }
    }
}

}  // namespace
