// SPDX-License-Identifier: MIT
// Smallest, largest and mean result of a dice formula.
//
// The bounds come from the parser (each term's, combined by the operators).
// The mean of a formula is the same combination of its terms' means: the
// terms are rolled independently, so the mean of a product is the product
// of the means.  A term's mean:
//
//   no keep or drop:  E[dice rolled] * E[f(die)], where f is the face, or 1
//                     when the die reaches the pool's bound.  With explosion
//                     the number of dice is a stopping time of the sequence
//                     of draws, and Wald's identity still gives this product;
//                     E[extra dice] = E[min(100, Y)] where Y, the maxima
//                     rolled before the count-th other face, is negative
//                     binomial.
//   keep or drop:     a die's face is lo + sum over v in lo+1..hi of
//                     [face >= v], and of the K highest of n dice exactly
//                     min(K, C_v) reach v, where C_v ~ Binomial(n, P(die >= v));
//                     of the K lowest, max(0, C_v - (n - K)).  A pool needs
//                     that at its bound alone.
//   keep or drop with explosion, or a sum over more faces than the work
//   budget allows: simulated with a private generator and a fixed seed.

#include "detail/dice/dice.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace toolkit::detail::dice {

namespace {

// Binomial probabilities evaluated for exact means, at most (faces x dice).
constexpr double exact_work_budget = 2.0e7;
// Dice rolled for an estimate, and the bounds on the number of rolls.
constexpr double simulated_dice = 2.0e7;
constexpr int min_samples = 2000;
constexpr int max_samples = 100000;

// The law of one die under its term's reroll rule.
struct die_law {
    double lo;
    double hi;
    double faces;  // hi - lo + 1
    reroll_kind reroll;
    double at;   // the reroll bound
    double low;  // smallest face the die can end on

    explicit die_law(const term &t)
        : lo(t.lo),
          hi(t.hi),
          faces(t.hi - t.lo + 1),
          reroll(t.reroll),
          at(static_cast<double>(t.reroll_at)),
          low(t.low()) {}

    // Faces that bring a second roll under "once".
    double rerolled() const { return std::clamp(at - lo + 1, 0.0, faces); }

    // P(die >= v).
    double at_least(double v) const {
        if (v <= low) return 1.0;
        if (v > hi) return 0.0;
        switch (reroll) {
        case reroll_kind::none: return (hi - v + 1) / faces;
        case reroll_kind::always: return (hi - v + 1) / (hi - low + 1);
        case reroll_kind::once: {
            // Kept at the first roll, or rolled again and reaching v.
            const double first = std::max(0.0, hi - std::max(v, at + 1) + 1);
            return first / faces + (rerolled() / faces) * (hi - v + 1) / faces;
        }
        }
        return 0.0;
    }

    double mean() const {
        switch (reroll) {
        case reroll_kind::none: return (lo + hi) / 2;
        case reroll_kind::always: return (low + hi) / 2;
        case reroll_kind::once: {
            const double start = std::max(at + 1, lo);
            const double kept = std::max(0.0, hi - start + 1);
            return kept * (start + hi) / 2 / faces + (rerolled() / faces) * (lo + hi) / 2;
        }
        }
        return 0.0;
    }
};

// E[min(cap, Y)] for Y ~ NegativeBinomial(n, p): the maxima rolled before
// the n-th other face, each maximum bringing one more die until the cap.
double mean_extra(int n, double p, int cap) {
    if (p <= 0.0) return 0.0;
    if (p >= 1.0) return cap;
    double below = 0.0;  // P(Y < cap)
    double weighted = 0.0;
    const double log_q = std::log1p(-p);
    const double log_p = std::log(p);
    for (int y = 0; y < cap; ++y) {
        const double log_pmf = std::lgamma(n + y) - std::lgamma(y + 1.0) - std::lgamma(n) + y * log_p + n * log_q;
        const double pmf = std::exp(log_pmf);
        below += pmf;
        weighted += y * pmf;
    }
    return weighted + cap * std::max(0.0, 1.0 - below);
}

// E[number of kept dice that reach a value], given that each of the n dice
// reaches it with probability q.
double kept_reaching(const selection &k, int n, double q, std::vector<double> &pmf) {
    if (q >= 1.0) return k.count;
    if (q <= 0.0) return 0.0;
    binomial_pmf(n, q, pmf);
    double e = 0.0;
    for (int c = 0; c <= n; ++c) {
        const int reach = k.highest ? std::min(k.count, c) : std::max(0, c - (n - k.count));
        e += reach * pmf[static_cast<std::size_t>(c)];
    }
    return e;
}

std::uint64_t simulation_next(void *context) { return (*static_cast<std::mt19937_64 *>(context))(); }

double simulated_mean(const term &t) {
    std::mt19937_64 generator{0x6c616e63u};
    const source draw{simulation_next, &generator};
    const double dice_per_roll = t.count + (t.explode != explode_kind::none ? max_extra : 0);
    const int samples =
        static_cast<int>(std::clamp(simulated_dice / dice_per_roll, double{min_samples}, double{max_samples}));
    std::vector<die> dice;
    std::vector<std::uint32_t> order;
    double sum = 0.0;
    for (int s = 0; s < samples; ++s) {
        dice.clear();
        sum += static_cast<double>(roll_term(t, draw, dice, order));
    }
    return sum / samples;
}

// The bound of a pool that counts the dice at or above it.
std::int64_t pool_at(const term &t) {
    if (t.pool_on.op == compare_op::at_least || t.pool_on.value == std::numeric_limits<std::int64_t>::max())
        return t.pool_on.value;
    return t.pool_on.value + 1;
}

// A term whose mean the closed forms below give: plain explosions on the
// largest face, pools counting the dice at or above a bound, nothing else
// of the later notation.
bool classic(const term &t) {
    if (!t.is_dice) return true;
    const bool explosion =
        t.explode == explode_kind::none || (t.explode == explode_kind::add && t.explode_on.op == compare_op::equal &&
                                            t.explode_on.value == t.hi && t.low() < t.hi);
    const bool pool =
        !t.pool || (!t.has_failures && (t.pool_on.op == compare_op::at_least || t.pool_on.op == compare_op::above));
    return explosion && pool && !t.has_floor && !t.has_ceiling;
}

// Sums, differences and products of independent terms: their means
// combine the same way.  Divisions do not.
bool linear(const formula &f) {
    for (const node &n : f.nodes)
        if (n.kind == node_kind::divide_down || n.kind == node_kind::divide_up) return false;
    return std::all_of(f.terms.begin(), f.terms.end(), classic);
}

// The whole formula rolled many times with the private generator.
double simulated_formula_mean(const formula &f) {
    std::mt19937_64 generator{0x6c616e63u};
    const source draw{simulation_next, &generator};
    double dice_per_roll = 1.0;
    for (const term &t : f.terms)
        if (t.is_dice) dice_per_roll += t.count + (t.explode != explode_kind::none ? max_extra : 0);
    const int samples =
        static_cast<int>(std::clamp(simulated_dice / dice_per_roll, double{min_samples}, double{max_samples}));
    roll_result r;
    double sum = 0.0;
    for (int s = 0; s < samples; ++s) {
        roll(f, draw, r);
        sum += static_cast<double>(r.total);
    }
    return sum / samples;
}

struct term_mean {
    double mean;
    bool exact;
};

term_mean mean_of(const term &t) {
    if (!t.is_dice) return {static_cast<double>(t.constant), true};
    const die_law law{t};
    if (t.select == select_kind::none) {
        const double dice =
            t.count + (t.explode != explode_kind::none ? mean_extra(t.count, law.at_least(law.hi), max_extra) : 0.0);
        const double per_die = t.pool ? law.at_least(static_cast<double>(pool_at(t))) : law.mean();
        return {dice * per_die, true};
    }
    if (t.explode != explode_kind::none) return {simulated_mean(t), false};
    const selection k = t.kept(t.count);
    std::vector<double> pmf;
    if (t.pool) return {kept_reaching(k, t.count, law.at_least(static_cast<double>(pool_at(t))), pmf), true};
    if ((law.hi - law.lo) * (t.count + 1.0) > exact_work_budget) return {simulated_mean(t), false};
    double e = k.count * law.lo;
    for (int v = t.lo + 1; v <= t.hi; ++v) e += kept_reaching(k, t.count, law.at_least(v), pmf);
    return {e, true};
}

}  // namespace

statistics compute_statistics(const formula &f) {
    statistics st;
    st.min = f.min;
    st.max = f.max;
    if (!linear(f)) {
        law l;
        if (exact_law(f, l) == fault::none) {
            st.mean = summarize(l).mean;
        } else {
            st.mean = simulated_formula_mean(f);
            st.exact = false;
        }
        return st;
    }
    std::vector<double> means;
    fold(
        f, means,
        [&](std::size_t k) {
            const term_mean m = mean_of(f.terms[k]);
            st.exact = st.exact && m.exact;
            return m.mean;
        },
        [](const node &n, double a, double b) { return apply(n.kind, a, b); });
    st.mean = means.back();
    return st;
}

}  // namespace toolkit::detail::dice
