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
          at(static_cast<double>(t.reroll_on.value)),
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
    const bool reroll = t.reroll == reroll_kind::none || t.reroll_on.op == compare_op::at_most;
    // Keep among exploding dice: the exact law knows its mean.
    const bool kept_explosion = t.select != select_kind::none && t.explode != explode_kind::none;
    return explosion && pool && reroll && !kept_explosion && !t.has_floor && !t.has_ceiling &&
           t.unique == reroll_kind::none;
}

// Sums, differences and products of independent terms: their means
// combine the same way.  Divisions do not.
bool linear(const formula &f) {
    for (const node &n : f.nodes)
        if (n.kind != node_kind::add && n.kind != node_kind::subtract && n.kind != node_kind::multiply &&
            n.kind != node_kind::negate && n.kind != node_kind::group && n.kind != node_kind::term)
            return false;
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
    if (const exact_moments m = exact_mean(f); m.known) {
        // Counted exactly, rounded once.
        st.mean = static_cast<double>(static_cast<long double>(m.numerator / m.denominator) +
                                      static_cast<long double>(m.numerator % m.denominator) /
                                          static_cast<long double>(m.denominator));
        return st;
    }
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
        [](const node &n, double a, double b) { return apply(n.kind, a, b); },
        [](const node &, const double *const *) { return 0.0; });
    st.mean = means.back();
    return st;
}

}  // namespace toolkit::detail::dice

namespace toolkit::detail::dice {

namespace {

// A fraction of 128-bit integers whose every step is checked: a mean whose
// numbers would leave 128 bits is given up (the law's own sum stands in).
struct checked {
    wide_t num = 0;
    wide_t den = 1;
    bool ok = true;
};

checked reduced(wide_t n, wide_t d) {
    if (d < 0) {
        n = -n;
        d = -d;
    }
    const wide_t g = fraction::gcd(n, d);
    return g > 1 ? checked{n / g, d / g, true} : checked{n, d, true};
}

checked add(const checked &a, const checked &b) {
    wide_t x = 0;
    wide_t y = 0;
    wide_t d = 0;
    if (!a.ok || !b.ok || __builtin_mul_overflow(a.num, b.den, &x) || __builtin_mul_overflow(b.num, a.den, &y) ||
        __builtin_add_overflow(x, y, &x) || __builtin_mul_overflow(a.den, b.den, &d))
        return {0, 1, false};
    return reduced(x, d);
}
checked negated(const checked &a) { return {-a.num, a.den, a.ok}; }
checked multiply(const checked &a, const checked &b) {
    if (!a.ok || !b.ok) return {0, 1, false};
    // Cross reduction first keeps the products small.
    const wide_t g1 = fraction::gcd(a.num, b.den);
    const wide_t g2 = fraction::gcd(b.num, a.den);
    const wide_t an = g1 > 1 ? a.num / g1 : a.num;
    const wide_t bd = g1 > 1 ? b.den / g1 : b.den;
    const wide_t bn = g2 > 1 ? b.num / g2 : b.num;
    const wide_t ad = g2 > 1 ? a.den / g2 : a.den;
    wide_t n = 0;
    wide_t d = 0;
    if (__builtin_mul_overflow(an, bn, &n) || __builtin_mul_overflow(ad, bd, &d)) return {0, 1, false};
    return reduced(n, d);
}
checked whole(std::int64_t v) { return {v, 1, true}; }

// Mean and mean of the square of a value.
struct moments {
    checked mean;
    checked square;
};

// One die of a term that rolls its dice and adds them (or counts them):
// the weight of each face it ends on, over a common denominator.
bool die_moments(const term &t, moments &m) {
    const std::int64_t faces = static_cast<std::int64_t>(t.hi) - t.lo + 1;
    wide_t denominator = 0;
    std::vector<wide_t> weight(static_cast<std::size_t>(faces), 0);
    std::int64_t again = 0;
    for (std::int64_t v = t.lo; v <= t.hi; ++v) again += t.rerolls(v) ? 1 : 0;
    for (std::int64_t v = t.lo; v <= t.hi; ++v) {
        const auto k = static_cast<std::size_t>(v - t.lo);
        switch (t.reroll) {
        case reroll_kind::none: weight[k] = 1; break;
        case reroll_kind::always: weight[k] = t.rerolls(v) ? 0 : 1; break;
        case reroll_kind::once: weight[k] = (t.rerolls(v) ? 0 : faces) + again; break;
        }
        denominator += weight[k];
    }
    wide_t sum = 0;
    wide_t squares = 0;
    for (std::int64_t v = t.lo; v <= t.hi; ++v) {
        const wide_t x = t.counted(t.bounded(v));
        const wide_t w = weight[static_cast<std::size_t>(v - t.lo)];
        wide_t xx = 0;
        if (__builtin_mul_overflow(x, x, &xx) || __builtin_mul_overflow(xx, w, &xx) ||
            __builtin_add_overflow(squares, xx, &squares) || __builtin_add_overflow(sum, x * w, &sum))
            return false;
    }
    m = {reduced(sum, denominator), reduced(squares, denominator)};
    return true;
}

// C(n, c) a^c (d - a)^(n - c), checked.
bool binomial_weight(int n, int c, wide_t a, wide_t d, wide_t &out) {
    wide_t r = 1;
    for (int k = 1; k <= c; ++k) {
        // r * (n - c + k) / k stays whole: C(n - c + k, k) step by step.
        if (__builtin_mul_overflow(r, static_cast<wide_t>(n - c + k), &r)) return false;
        r /= k;
    }
    for (int k = 0; k < c; ++k)
        if (__builtin_mul_overflow(r, a, &r)) return false;
    for (int k = 0; k < n - c; ++k)
        if (__builtin_mul_overflow(r, d - a, &r)) return false;
    out = r;
    return true;
}

// The mean of a term that keeps some of its dice: the sum over the values
// v of (value of v - value of the one below) times the mean number of kept
// dice at v or above, where C_v of the n dice reach v, binomial.  Its
// second moment is not worked out here: only the mean is exact.
bool kept_mean(const term &t, checked &mean) {
    if (t.reroll == reroll_kind::once || t.has_floor || t.has_ceiling) return false;
    const selection k = t.kept(t.count);
    const int n = t.count;
    const wide_t d = t.faces_left();
    std::vector<std::int64_t> values;
    for (std::int64_t v = t.lo; v <= t.hi; ++v)
        if (!(t.reroll == reroll_kind::always && t.rerolls(v))) values.push_back(v);
    mean = multiply(whole(k.count), whole(t.counted(values.front())));
    for (std::size_t i = 1; i < values.size(); ++i) {
        const std::int64_t step = t.counted(values[i]) - t.counted(values[i - 1]);
        if (step == 0) continue;
        const auto reach = static_cast<wide_t>(values.size() - i);  // faces at values[i] or above
        wide_t total = 0;
        wide_t all = 0;
        for (int c = 0; c <= n; ++c) {
            wide_t w = 0;
            if (!binomial_weight(n, c, reach, d, w)) return false;
            const int kept = k.highest ? std::min(k.count, c) : std::max(0, c - (n - k.count));
            wide_t part = 0;
            if (__builtin_mul_overflow(w, static_cast<wide_t>(kept), &part) ||
                __builtin_add_overflow(total, part, &total) || __builtin_add_overflow(all, w, &all))
                return false;
        }
        mean = add(mean, multiply(whole(step), reduced(total, all)));
        if (!mean.ok) return false;
    }
    return true;
}

}  // namespace

exact_moments exact_mean(const formula &f) {
    exact_moments out;
    for (const node &n : f.nodes)
        if (n.kind != node_kind::add && n.kind != node_kind::subtract && n.kind != node_kind::multiply &&
            n.kind != node_kind::negate && n.kind != node_kind::group && n.kind != node_kind::term)
            return out;
    bool variance_known = true;
    std::vector<moments> values;
    bool ok = true;
    fold(
        f, values,
        [&](std::size_t k) {
            const term &t = f.terms[k];
            if (!t.is_dice) return moments{whole(t.constant), multiply(whole(t.constant), whole(t.constant))};
            if (t.explode != explode_kind::none || t.unique != reroll_kind::none) {
                ok = false;
                return moments{};
            }
            if (t.select != select_kind::none) {
                moments m;
                variance_known = false;
                if (!kept_mean(t, m.mean)) ok = false;
                return m;
            }
            moments die;
            if (!die_moments(t, die)) {
                ok = false;
                return moments{};
            }
            // n independent dice: the mean n times, the variance n times.
            const checked n = whole(t.count);
            const checked mean = multiply(n, die.mean);
            const checked variance = multiply(n, add(die.square, negated(multiply(die.mean, die.mean))));
            return moments{mean, add(variance, multiply(mean, mean))};
        },
        [&](const node &n, const moments &a, const moments &b) {
            switch (n.kind) {
            case node_kind::add:
            case node_kind::subtract: {
                const checked bm = n.kind == node_kind::add ? b.mean : negated(b.mean);
                // E[(A + B)^2] = E[A^2] + 2 E[A] E[B] + E[B^2] for independent A, B.
                const checked cross = multiply(whole(2), multiply(a.mean, bm));
                return moments{add(a.mean, bm), add(add(a.square, cross), b.square)};
            }
            case node_kind::multiply: return moments{multiply(a.mean, b.mean), multiply(a.square, b.square)};
            default: return moments{negated(a.mean), a.square};
            }
        },
        [](const node &, const moments *const *) { return moments{}; });
    const moments &root = values.back();
    if (!ok || !root.mean.ok) return out;
    out.known = true;
    out.numerator = root.mean.num;
    out.denominator = root.mean.den;
    const checked variance = add(root.square, negated(multiply(root.mean, root.mean)));
    if (variance_known && variance.ok && root.square.ok) {
        out.variance_known = true;
        out.variance_numerator = variance.num;
        out.variance_denominator = variance.den;
    }
    return out;
}

}  // namespace toolkit::detail::dice
