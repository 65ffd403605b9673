// SPDX-License-Identifier: MIT
// The exact law of a dice formula: every total with its probability,
// worked out from the dice, never simulated.
//
// A law is a dense run of probabilities over consecutive totals.  Each
// term's law comes from its dice:
//
//   plain dice:       the law of one die (its faces under the reroll rule,
//                     held within minN/maxN, counted 1/0/-1 by a pool),
//                     convolved count times; a flat law (every value as
//                     likely) is convolved through running sums, so that
//                     1000d6 costs a few million steps.
//   keep and drop:    dynamic programming over the faces, from the best
//                     one down (or the worst one up): for each face, how
//                     many of the dice still unplaced show it, a binomial
//                     among them; the first K placed are the kept ones.  No
//                     roll is ever enumerated.
//   '!' and '!p':     the extra rolls of a term come from one shared
//                     allowance of max_extra, as in the roller.  With Y the
//                     exploding faces met before the count-th other one
//                     (negative binomial), the sum is that of `count`
//                     non-exploding faces and Y exploding ones while Y is
//                     below the allowance; past it, the 100 exploding faces,
//                     the j other faces met before the 100th, and count - j
//                     unconditioned faces (summed by Horner's scheme, one
//                     convolution per j).  A penetrating extra roll counts
//                     one less: the sum moves down by one per extra roll.
//   '!!':             the same sum as '!' when the dice are only added; a
//                     compounded die under minN/maxN, a pool or keep/drop is
//                     one die of the compounded law, valid when the term
//                     cannot reach the allowance but with a probability
//                     below 1e-12 (the law is refused otherwise).
//
// The tree then combines the terms' laws: '+' and '-' by convolution, '*'
// and the divisions over every pair of values.  Steps are counted as they
// go, and a law wider than max_law_totals totals, or whose steps would pass
// the budget (a few seconds at most), is refused rather than computed.
// Keep or drop among dice that explode into new dice, and a penetrating
// explosion under minN/maxN or counted by a pool, are refused too: their
// dice are not alike, and no exact method of ours stays cheap there.

#include "detail/dice/dice.hpp"
#include "detail/dice/dice_texts.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace toolkit::detail::dice {

namespace {

// Elementary steps (one multiply-add each) allowed for one law.
constexpr double step_budget = 5.0e8;
// Probability below which the part of a law past the extra-roll allowance
// is left out.
constexpr double negligible = 1e-15;

struct refused {};

struct context {
    double steps = 0.0;
    bool truncated = false;  // some explosion was followed until a remainder below `negligible`
    void spend(double n) {
        steps += n;
        if (steps > step_budget) throw refused{};
    }
};

void check_width(double width) {
    if (width > static_cast<double>(max_law_totals)) throw refused{};
}

law point(std::int64_t v) { return law{v, {1.0}}; }

bool flat(const law &l) {
    if (l.p.size() < 8) return false;
    return std::all_of(l.p.begin(), l.p.end(), [&](double q) { return q == l.p.front(); });
}

// Products of two laws above this many steps go through the fast Fourier
// transform: a 1000d1000 is a million totals, and a million squared steps
// would take minutes.
constexpr double fourier_above = 4.0e6;

// The discrete Fourier transform in place (size a power of two), inverse
// when `inverse`: the iterative radix-2 scheme.
void fourier(std::vector<std::complex<double>> &v, bool inverse) {
    const std::size_t n = v.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(v[i], v[j]);
    }
    constexpr double pi = 3.14159265358979323846;
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = 2 * pi / static_cast<double>(len) * (inverse ? 1 : -1);
        // The twiddles of this length, each from the cosine and sine
        // directly: a running product would lose digits over a million.
        std::vector<std::complex<double>> w(len / 2);
        for (std::size_t k = 0; k < len / 2; ++k)
            w[k] = {std::cos(angle * static_cast<double>(k)), std::sin(angle * static_cast<double>(k))};
        for (std::size_t i = 0; i < n; i += len)
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = v[i + k];
                const std::complex<double> t = v[i + k + len / 2] * w[k];
                v[i + k] = u + t;
                v[i + k + len / 2] = u - t;
            }
    }
    if (inverse)
        for (auto &x : v) x /= static_cast<double>(n);
}

// a * b through the transform.  Each probability comes back within some
// 1e-16 of the largest one times the log of the size: what lies below
// 1e-13 of the largest is rounding noise, and is set to zero (a chart
// shows two decimals of a percent, and the bounds of a law come from the
// formula, not from its last nonzero total).
law convolve_fourier(const law &a, const law &b, context &c) {
    const std::size_t size = a.p.size() + b.p.size() - 1;
    std::size_t n = 1;
    while (n < size) n <<= 1;
    c.spend(6.0 * static_cast<double>(n) * std::log2(static_cast<double>(n)));
    std::vector<std::complex<double>> x(n);
    for (std::size_t k = 0; k < a.p.size(); ++k) x[k] = {a.p[k], 0.0};
    const bool same = &a == &b;
    std::vector<std::complex<double>> y;
    fourier(x, false);
    if (same) {
        for (auto &v : x) v *= v;
    } else {
        y.assign(n, {});
        for (std::size_t k = 0; k < b.p.size(); ++k) y[k] = {b.p[k], 0.0};
        fourier(y, false);
        for (std::size_t k = 0; k < n; ++k) x[k] *= y[k];
    }
    fourier(x, true);
    law r{a.lo + b.lo, std::vector<double>(size, 0.0)};
    double largest = 0.0;
    for (std::size_t k = 0; k < size; ++k) largest = std::max(largest, x[k].real());
    for (std::size_t k = 0; k < size; ++k) r.p[k] = x[k].real() > 1e-13 * largest ? x[k].real() : 0.0;
    return r;
}

// a * b, the law of the sum of two independent values.
law convolve(const law &a, const law &b, context &c) {
    if (a.p.empty() || b.p.empty()) return {};
    if (static_cast<double>(a.p.size()) * static_cast<double>(b.p.size()) > fourier_above && a.p.size() > 64 &&
        b.p.size() > 64 && !flat(a) && !flat(b)) {
        check_width(static_cast<double>(a.p.size()) + static_cast<double>(b.p.size()) - 1.0);
        return convolve_fourier(a, b, c);
    }
    check_width(static_cast<double>(a.p.size()) + static_cast<double>(b.p.size()) - 1.0);
    law r;
    r.lo = a.lo + b.lo;
    r.p.assign(a.p.size() + b.p.size() - 1, 0.0);
    const law *x = &a;
    const law *w = &b;
    if (!flat(*w) && flat(*x)) std::swap(x, w);
    if (flat(*w)) {
        // Each total gathers a window of x's values of w's width: running
        // sums in extended precision keep every difference exact enough.
        c.spend(static_cast<double>(x->p.size() + w->p.size()));
        std::vector<long double> prefix(x->p.size() + 1, 0.0L);
        for (std::size_t k = 0; k < x->p.size(); ++k) prefix[k + 1] = prefix[k] + x->p[k];
        const std::size_t width = w->p.size();
        const long double q = w->p.front();
        for (std::size_t k = 0; k < r.p.size(); ++k) {
            const std::size_t hi = std::min(k + 1, x->p.size());
            const std::size_t lo = k + 1 > width ? k + 1 - width : 0;
            const long double sum = hi > lo ? prefix[hi] - prefix[lo] : 0.0L;
            r.p[k] = std::max(0.0, static_cast<double>(sum * q));
        }
        return r;
    }
    c.spend(static_cast<double>(a.p.size()) * static_cast<double>(b.p.size()));
    for (std::size_t i = 0; i < a.p.size(); ++i) {
        if (a.p[i] == 0.0) continue;
        for (std::size_t j = 0; j < b.p.size(); ++j) r.p[i + j] += a.p[i] * b.p[j];
    }
    return r;
}

law negate(const law &a) {
    law r;
    r.lo = -a.hi();
    r.p.assign(a.p.rbegin(), a.p.rend());
    return r;
}

// acc += weight * l, acc widened as needed.
void accumulate(law &acc, const law &l, double weight, std::int64_t shift = 0) {
    if (l.p.empty() || weight == 0.0) return;
    const std::int64_t lo = l.lo + shift;
    const std::int64_t hi = l.hi() + shift;
    if (acc.p.empty()) {
        acc.lo = lo;
        acc.p.assign(l.p.size(), 0.0);
    }
    if (lo < acc.lo) {
        acc.p.insert(acc.p.begin(), static_cast<std::size_t>(acc.lo - lo), 0.0);
        acc.lo = lo;
    }
    if (hi > acc.hi()) acc.p.resize(static_cast<std::size_t>(hi - acc.lo + 1), 0.0);
    const auto at = static_cast<std::size_t>(lo - acc.lo);
    for (std::size_t k = 0; k < l.p.size(); ++k) acc.p[at + k] += weight * l.p[k];
}

// The law of fn(X), fn given as a callable on totals.
template <class Fn>
law transform(const law &x, Fn fn) {
    law r;
    for (std::size_t k = 0; k < x.p.size(); ++k) {
        if (x.p[k] == 0.0) continue;
        accumulate(r, point(fn(x.lo + static_cast<std::int64_t>(k))), x.p[k]);
    }
    return r;
}

// The law restricted to the values that meet (or do not meet) a rule,
// scaled to sum to 1; `mass` receives what it had.
template <class Pred>
law restricted(const law &x, Pred keep, double &mass) {
    law r{x.lo, std::vector<double>(x.p.size(), 0.0)};
    mass = 0.0;
    for (std::size_t k = 0; k < x.p.size(); ++k)
        if (keep(x.lo + static_cast<std::int64_t>(k))) {
            r.p[k] = x.p[k];
            mass += x.p[k];
        }
    if (mass > 0.0)
        for (double &q : r.p) q /= mass;
    return r;
}

void trim(law &l);

law power(const law &d, int n, context &c) {
    const double w = static_cast<double>(d.p.size());
    const double one_by_one = flat(d) ? n * (n * w) / 2.0 : n * (n * w * w) / 2.0;
    if (one_by_one > fourier_above * 4) {
        // Many dice: the law of n dice by squaring, that of 2k dice from
        // that of k (through the transform once they are wide), so that
        // 1000d1000 takes some twenty products instead of a thousand.
        law result = point(0);
        law square = d;
        for (int k = n; k > 0; k >>= 1) {
            if ((k & 1) != 0) result = convolve(result, square, c);
            if (k > 1) {
                law next = convolve(square, square, c);
                trim(next);
                square = std::move(next);
            }
            trim(result);
        }
        return result;
    }
    // Refused before any work when the steps are known to pass the budget.
    c.spend(one_by_one);
    c.steps -= one_by_one;
    law r = point(0);
    for (int k = 0; k < n; ++k) r = convolve(r, d, c);
    return r;
}

// One face under the term's reroll rule, before minN and maxN.
law face_law(const term &t) {
    const std::int64_t faces = static_cast<std::int64_t>(t.hi) - t.lo + 1;
    if (t.reroll == reroll_kind::none)
        return law{t.lo, std::vector<double>(static_cast<std::size_t>(faces), 1.0 / static_cast<double>(faces))};
    if (t.reroll == reroll_kind::always) {
        // Every face that is not rolled again, equally likely.
        const double left = static_cast<double>(t.faces_left());
        law r{t.low(), std::vector<double>(static_cast<std::size_t>(t.top() - t.low() + 1), 0.0)};
        for (std::int64_t v = t.low(); v <= t.top(); ++v)
            if (!t.rerolls(v)) r.p[static_cast<std::size_t>(v - t.low())] = 1.0 / left;
        return r;
    }
    // Once: kept at the first roll, or rolled again (any face).
    const double m = static_cast<double>(faces);
    std::int64_t again_faces = 0;
    for (std::int64_t v = t.lo; v <= t.hi; ++v) again_faces += t.rerolls(v) ? 1 : 0;
    const double again = static_cast<double>(again_faces) / m;
    law r{t.lo, std::vector<double>(static_cast<std::size_t>(faces), again / m)};
    for (std::int64_t v = t.lo; v <= t.hi; ++v)
        if (!t.rerolls(v)) r.p[static_cast<std::size_t>(v - t.lo)] += 1.0 / m;
    return r;
}

// Unique dice (u) under no reroll or "r": the dice show a set of distinct
// faces, every set of `count` faces among those left equally likely.  The
// faces are placed from the best one (for keep and drop) down: each face
// left is among the dice with probability (dice still to place) / (faces
// still to see), and the first K placed are the kept ones.
law unique_law(const term &t, const law &faces, context &c) {
    std::vector<std::int64_t> order;
    for (std::size_t k = 0; k < faces.p.size(); ++k)
        if (faces.p[k] > 0.0) order.push_back(faces.lo + static_cast<std::int64_t>(k));
    const auto [keep, high] = t.kept(t.count);
    if (high) std::reverse(order.begin(), order.end());  // from the best face down
    const int n = t.count;
    std::int64_t cmin = 0;
    std::int64_t cmax = 0;
    for (const std::int64_t v : order) {
        cmin = std::min(cmin, t.counted(t.bounded(v)));
        cmax = std::max(cmax, t.counted(t.bounded(v)));
    }
    const std::int64_t s_lo = keep * cmin;
    const std::int64_t s_hi = keep * cmax;
    check_width(static_cast<double>(s_hi - s_lo + 1));
    const auto width = static_cast<std::size_t>(s_hi - s_lo + 1);
    c.spend(static_cast<double>(order.size()) * (n + 1.0) * static_cast<double>(width));
    // rows[i][s]: i dice placed, kept sum s.
    std::vector<std::vector<double>> rows(static_cast<std::size_t>(n) + 1, std::vector<double>(width, 0.0));
    rows[0][static_cast<std::size_t>(-s_lo)] = 1.0;
    const auto total = static_cast<double>(order.size());
    for (std::size_t f = 0; f < order.size(); ++f) {
        const std::int64_t add = t.counted(t.bounded(order[f]));
        const double unseen = total - static_cast<double>(f);
        for (int i = std::min<int>(n, static_cast<int>(f)); i >= 0; --i) {
            auto &row = rows[static_cast<std::size_t>(i)];
            if (i == n) continue;
            const double in = static_cast<double>(n - i) / unseen;
            auto &next = rows[static_cast<std::size_t>(i) + 1];
            const std::int64_t shift = i < keep ? add : 0;
            for (std::size_t s = 0; s < width; ++s) {
                if (row[s] == 0.0) continue;
                next[static_cast<std::size_t>(static_cast<std::int64_t>(s) + shift)] += row[s] * in;
                row[s] *= 1.0 - in;
            }
        }
    }
    return law{s_lo, std::move(rows[static_cast<std::size_t>(n)])};
}

// A term rolled die by die over every outcome, each with its probability:
// for what no method above covers (uo), while the outcomes stay few.
law enumerated_term(const term &t, const law &faces, context &c) {
    std::vector<std::int64_t> values;
    std::vector<std::pair<std::int64_t, double>> outcomes;
    std::vector<std::int64_t> sorted;
    // Named, not bound: clang 14 lets no lambda capture a structured binding.
    const selection kept = t.kept(t.count);
    const auto keep = kept.count;
    const bool high = kept.highest;
    double branches = 0.0;
    for (const double q : faces.p) branches += q > 0.0 ? 2.0 : 0.0;
    if (std::pow(branches, t.count) > 4.0e6) throw refused{};
    const std::function<void(double)> place = [&](double p) {
        if (static_cast<int>(values.size()) == t.count) {
            c.spend(static_cast<double>(t.count));
            sorted.clear();
            for (const std::int64_t v : values) sorted.push_back(t.bounded(v));
            std::stable_sort(sorted.begin(), sorted.end(),
                             [&](std::int64_t a, std::int64_t b) { return high ? a > b : a < b; });
            std::int64_t sum = 0;
            for (int k = 0; k < keep; ++k) sum += t.counted(sorted[static_cast<std::size_t>(k)]);
            outcomes.emplace_back(sum, p);
            return;
        }
        // u: a face already shown is drawn again until it differs, so
        // the faces left share its chance in proportion.
        const auto is_taken = [&](std::int64_t v) {
            if (t.unique_only_some && !t.unique_on.meets(v)) return false;
            return std::find(values.begin(), values.end(), v) != values.end();
        };
        double free = 1.0;
        if (t.unique == reroll_kind::always)
            for (std::size_t k = 0; k < faces.p.size(); ++k)
                if (is_taken(faces.lo + static_cast<std::int64_t>(k))) free -= faces.p[k];
        for (std::size_t k = 0; k < faces.p.size(); ++k) {
            if (faces.p[k] == 0.0) continue;
            const std::int64_t v = faces.lo + static_cast<std::int64_t>(k);
            const bool taken = is_taken(v);
            if (!taken || t.unique != reroll_kind::once) {
                if (taken) continue;
                values.push_back(v);
                place(p * faces.p[k] / free);
                values.pop_back();
                continue;
            }
            // uo: rolled again once, whatever comes.
            for (std::size_t j = 0; j < faces.p.size(); ++j) {
                if (faces.p[j] == 0.0) continue;
                values.push_back(faces.lo + static_cast<std::int64_t>(j));
                place(p * faces.p[k] * faces.p[j]);
                values.pop_back();
            }
        }
    };
    place(1.0);
    law r;
    for (const auto &[v, p] : outcomes) accumulate(r, point(v), p);
    return r;
}

// log C(a + b, b)
double log_choose(double a, double b) { return std::lgamma(a + b + 1.0) - std::lgamma(a + 1.0) - std::lgamma(b + 1.0); }

// P(Y = y) for Y ~ NegativeBinomial(n, pE): y exploding faces before the
// n-th other one.
double negative_binomial(int n, double p_explode, int y) {
    if (p_explode <= 0.0) return y == 0 ? 1.0 : 0.0;
    return std::exp(log_choose(n - 1.0, y) + y * std::log(p_explode) + n * std::log1p(-p_explode));
}

// The sum over all the rolls of an exploding term: g gives what a roll
// adds, `per_extra` what each extra roll adds more (-1 when penetrating).
template <class G>
law exploded_sum(const term &t, const law &faces, G g, std::int64_t per_extra, context &c) {
    double p_explode = 0.0;
    double p_other = 0.0;
    const auto explodes = [&](std::int64_t v) { return t.explode_on.meets(v); };
    const law e = transform(restricted(faces, explodes, p_explode), g);
    const law other = transform(restricted(
                                    faces, [&](std::int64_t v) { return !explodes(v); }, p_other),
                                g);
    const law any = transform(faces, g);
    const int n = t.count;
    {
        // Refused before any work when the steps are known to pass the
        // budget: some 100 + 2n convolutions of the whole sum.
        const double width = static_cast<double>(faces.p.size()) * (n + max_extra);
        c.spend((max_extra + 2.0 * n) * width * static_cast<double>(faces.p.size()));
        c.steps -= (max_extra + 2.0 * n) * width * static_cast<double>(faces.p.size());
    }
    law acc;
    // Fewer exploding faces than the allowance: each brought its roll.
    law current = power(other, n, c);
    double covered = 0.0;
    for (int y = 0; y < max_extra; ++y) {
        if (y > 0) current = convolve(current, e, c);
        const double w = negative_binomial(n, p_explode, y);
        accumulate(acc, current, w, per_extra * y);
        covered += w;
        // What is left has less than 1e-15 of the mass: no total moves.
        if (y > 0 && 1.0 - covered < negligible) {
            c.truncated = c.truncated || y + 1 < max_extra;
            break;
        }
    }
    // The allowance spent: the 100th exploding face met after j others;
    // the count - j rolls left are plain faces.
    double tail = 0.0;
    std::vector<double> weight(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        weight[static_cast<std::size_t>(j)] =
            p_explode <= 0.0
                ? 0.0
                : std::exp(log_choose(max_extra - 1.0, j) + max_extra * std::log(p_explode) + j * std::log(p_other));
        tail += weight[static_cast<std::size_t>(j)];
    }
    if (tail < negligible) return acc;
    law spent = power(e, max_extra, c);  // the exploding faces, then j others
    law horner;
    for (int j = 0; j < n; ++j) {
        accumulate(horner, spent, weight[static_cast<std::size_t>(j)]);
        horner = convolve(horner, any, c);
        if (j + 1 < n) spent = convolve(spent, other, c);
    }
    accumulate(acc, horner, 1.0, per_extra * max_extra);
    return acc;
}

// P(a term of n dice needs the whole allowance of extra rolls).
double allowance_reached(int n, double p_explode) {
    double below = 0.0;
    for (int y = 0; y < max_extra; ++y) below += negative_binomial(n, p_explode, y);
    return std::max(0.0, 1.0 - below);
}

// One compounded die: the exploding faces added to the last one, at most
// max_extra of them (the term's allowance, which the caller checked is out
// of reach but for a negligible probability).
law compound_die(const term &t, const law &faces, context &c) {
    double p_explode = 0.0;
    double p_other = 0.0;
    const auto explodes = [&](std::int64_t v) { return t.explode_on.meets(v); };
    const law e = restricted(faces, explodes, p_explode);
    const law other = restricted(
        faces, [&](std::int64_t v) { return !explodes(v); }, p_other);
    law acc;
    law chain = point(0);
    double reach = 1.0;  // P(k exploding faces in a row)
    for (int k = 0; k <= max_extra && reach > negligible * 1e-3; ++k) {
        if (k > 0) {
            chain = convolve(chain, e, c);
            reach *= p_explode;
        }
        if (k < max_extra)
            accumulate(acc, convolve(chain, other, c), reach * p_other);
        else
            accumulate(acc, convolve(chain, faces, c), reach);
    }
    return acc;
}

// Keep the K highest (or lowest) of n dice of law v; each kept die adds
// counted(value).
law selected(const term &t, const law &v, context &c) {
    const auto [keep, high] = t.kept(t.count);
    const int n = t.count;
    if (keep == 0) return point(0);
    // The kept sum lies between keep * (smallest counted value) and keep *
    // (largest): one dense row per number of dice placed.
    std::int64_t cmin = 0;
    std::int64_t cmax = 0;
    bool first = true;
    for (std::size_t k = 0; k < v.p.size(); ++k) {
        if (v.p[k] == 0.0) continue;
        const std::int64_t x = t.counted(v.lo + static_cast<std::int64_t>(k));
        cmin = first ? x : std::min(cmin, x);
        cmax = first ? x : std::max(cmax, x);
        first = false;
    }
    const std::int64_t s_lo = keep * std::min<std::int64_t>(cmin, 0);
    const std::int64_t s_hi = keep * std::max<std::int64_t>(cmax, 0);
    const double width_d = static_cast<double>(s_hi) - static_cast<double>(s_lo) + 1.0;
    check_width(width_d);
    const auto width = static_cast<std::size_t>(width_d);
    double nonzero = 0.0;
    for (const double q : v.p) nonzero += q > 0.0 ? 1.0 : 0.0;
    c.spend(nonzero * keep * (n + 1.0) * width_d / 2.0);

    std::vector<std::vector<double>> rows(static_cast<std::size_t>(keep), std::vector<double>());
    rows[0].assign(width, 0.0);
    rows[0][static_cast<std::size_t>(-s_lo)] = 1.0;
    std::vector<double> done(width, 0.0);
    std::vector<std::vector<double>> next(static_cast<std::size_t>(keep));
    std::vector<double> pmf;
    double left = 1.0;  // probability of the faces not placed yet
    const std::size_t faces = v.p.size();
    // The last face with a probability: every die left shows it.
    std::size_t last = 0;
    for (std::size_t k = 0; k < faces; ++k) {
        const std::size_t idx = high ? faces - 1 - k : k;
        if (v.p[idx] > 0.0) last = k;
    }
    for (std::size_t k = 0; k < faces; ++k) {
        const std::size_t idx = high ? faces - 1 - k : k;
        const double q = v.p[idx];
        if (q == 0.0) continue;
        const double r = k == last ? 1.0 : std::min(1.0, q / left);
        left -= q;
        const std::int64_t add = t.counted(v.lo + static_cast<std::int64_t>(idx));
        for (auto &row : next) row.clear();
        for (int i = 0; i < keep; ++i) {
            const auto &row = rows[static_cast<std::size_t>(i)];
            if (row.empty()) continue;
            // Only the stretch of sums this row can hold.
            std::size_t from = 0;
            while (from < width && row[from] == 0.0) ++from;
            std::size_t to_end = width;
            while (to_end > from && row[to_end - 1] == 0.0) --to_end;
            if (from == to_end) continue;
            binomial_pmf(n - i, r, pmf);
            for (int j = 0; j <= n - i; ++j) {
                const double pj = pmf[static_cast<std::size_t>(j)];
                if (pj == 0.0) continue;
                const int kept = std::min(j, keep - i);
                const std::int64_t shift = kept * add;
                const int to = i + j;
                std::vector<double> &target = to >= keep ? done : next[static_cast<std::size_t>(to)];
                if (target.empty()) target.assign(width, 0.0);
                for (std::size_t s = from; s < to_end; ++s)
                    target[static_cast<std::size_t>(static_cast<std::int64_t>(s) + shift)] += row[s] * pj;
            }
        }
        std::swap(rows, next);
    }
    return law{s_lo, std::move(done)};
}

// The K highest (or lowest) of m dice of law v, as a term's keep would
// choose them and count them.
law kept_of(const term &t, const law &v, int m, int keep, bool high, context &c) {
    if (m == 0 || keep == 0) return point(0);
    term part = t;
    part.count = m;
    part.explode = explode_kind::none;
    part.select = high ? select_kind::keep_high : select_kind::keep_low;
    part.select_n = keep;
    return selected(part, v, c);
}

// Keep or drop among dice that explode into new ones ('!'), when every
// exploding face is above every other (the usual "!" on the largest face,
// or "!>=T").  With Y the exploding faces met before the count-th other
// one (negative binomial), the dice are Y faces of the exploding law and
// `count` of the other: the kept ones are the highest of the first kind,
// then the highest of the second (the lowest the other way round), two
// independent keeps whose sums add.  Y is followed until what is left
// weighs less than 1e-15; when the allowance of extra rolls could be
// reached with more than that, the law is refused.
law exploded_kept(const term &t, const law &faces, context &c) {
    double p_explode = 0.0;
    double p_other = 0.0;
    const auto explodes = [&](std::int64_t v) { return t.explode_on.meets(v); };
    law e = restricted(faces, explodes, p_explode);
    law o = restricted(
        faces, [&](std::int64_t v) { return !explodes(v); }, p_other);
    trim(e);
    trim(o);
    if (e.p.empty() || o.p.empty() || e.lo <= o.hi()) throw refused{};
    const auto bounded = [&](const law &x) {
        return t.has_floor || t.has_ceiling ? transform(x, [&](std::int64_t v) { return t.bounded(v); }) : x;
    };
    const law eb = bounded(e);
    const law ob = bounded(o);
    const int n = t.count;
    law acc;
    double covered = 0.0;
    std::vector<law> others(static_cast<std::size_t>(n) + 1);  // by how many of the other dice are kept
    std::vector<bool> known(static_cast<std::size_t>(n) + 1, false);
    for (int y = 0; y < max_extra; ++y) {
        const double w = negative_binomial(n, p_explode, y);
        const selection k = t.kept(n + y);
        const int from_exploding = k.highest ? std::min(y, k.count) : std::max(0, k.count - n);
        const int from_other = k.count - from_exploding;
        if (!known[static_cast<std::size_t>(from_other)]) {
            others[static_cast<std::size_t>(from_other)] = kept_of(t, ob, n, from_other, k.highest, c);
            known[static_cast<std::size_t>(from_other)] = true;
        }
        accumulate(
            acc,
            convolve(kept_of(t, eb, y, from_exploding, k.highest, c), others[static_cast<std::size_t>(from_other)], c),
            w);
        covered += w;
        if (y > 0 && 1.0 - covered < negligible) {
            c.truncated = true;
            return acc;
        }
    }
    throw refused{};
}

law term_law(const term &t, context &c) {
    if (!t.is_dice) return point(t.constant);
    const law faces = face_law(t);
    if (t.unique != reroll_kind::none) {
        if (t.explode != explode_kind::none) throw refused{};
        if (t.unique == reroll_kind::always && t.reroll != reroll_kind::once && !t.unique_only_some)
            return unique_law(t, faces, c);
        return enumerated_term(t, faces, c);
    }
    const auto explodes = [&](std::int64_t v) { return t.explode_on.meets(v); };
    bool can_explode = false;
    double p_explode = 0.0;
    if (t.explode != explode_kind::none) {
        (void)restricted(faces, explodes, p_explode);
        can_explode = p_explode > 0.0;
    }
    const auto value = [&t](std::int64_t v) { return t.counted(t.bounded(v)); };
    const bool adds_only = t.select == select_kind::none;
    if (can_explode && t.explode != explode_kind::compound) {
        if (!adds_only && t.explode == explode_kind::add) return exploded_kept(t, faces, c);
        if (!adds_only) throw refused{};
        if (t.explode == explode_kind::penetrate) {
            if (t.pool || t.has_floor || t.has_ceiling) throw refused{};
            return exploded_sum(
                t, faces, [](std::int64_t v) { return v; }, -1, c);
        }
        return exploded_sum(t, faces, value, 0, c);
    }
    law die = faces;
    if (can_explode) {
        // '!!': the plain sum is that of '!'.
        if (adds_only && !t.pool && !t.has_floor && !t.has_ceiling)
            return exploded_sum(
                t, faces, [](std::int64_t v) { return v; }, 0, c);
        if (allowance_reached(t.count, p_explode) > 1e-12) throw refused{};
        die = compound_die(t, faces, c);
    }
    const law bounded =
        t.has_floor || t.has_ceiling ? transform(die, [&](std::int64_t v) { return t.bounded(v); }) : die;
    if (adds_only)
        return power(t.pool ? transform(bounded, [&](std::int64_t v) { return t.counted(v); }) : bounded, t.count, c);
    return selected(t, bounded, c);
}

// '*' and the divisions: every pair of values, into the node's range.
law pairwise(const node &n, const law &a, const law &b, context &c) {
    check_width(static_cast<double>(n.max) - static_cast<double>(n.min) + 1.0);
    c.spend(static_cast<double>(a.p.size()) * static_cast<double>(b.p.size()));
    law r{n.min, std::vector<double>(static_cast<std::size_t>(n.max - n.min + 1), 0.0)};
    for (std::size_t i = 0; i < a.p.size(); ++i) {
        if (a.p[i] == 0.0) continue;
        const std::int64_t x = a.lo + static_cast<std::int64_t>(i);
        for (std::size_t j = 0; j < b.p.size(); ++j) {
            if (b.p[j] == 0.0) continue;
            const std::int64_t y = b.lo + static_cast<std::int64_t>(j);
            // y is never 0 for a division (refused as read).
            const std::int64_t v = apply(n.kind, x, y);
            r.p[static_cast<std::size_t>(v - n.min)] += a.p[i] * b.p[j];
        }
    }
    return r;
}

// Zero probabilities at both ends dropped.
void trim(law &l) {
    std::size_t first = 0;
    while (first < l.p.size() && l.p[first] <= 0.0) ++first;
    std::size_t end = l.p.size();
    while (end > first && l.p[end - 1] <= 0.0) --end;
    l.p.erase(l.p.begin() + static_cast<std::ptrdiff_t>(end), l.p.end());
    l.p.erase(l.p.begin(), l.p.begin() + static_cast<std::ptrdiff_t>(first));
    l.lo += static_cast<std::int64_t>(first);
}

}  // namespace

void binomial_pmf(int n, double q, std::vector<double> &pmf) {
    pmf.assign(static_cast<std::size_t>(n) + 1, 0.0);
    if (q <= 0.0) {
        pmf[0] = 1.0;
        return;
    }
    if (q >= 1.0) {
        pmf[static_cast<std::size_t>(n)] = 1.0;
        return;
    }
    // The mode from logarithms, the rest by ratios outwards, so that
    // neither end underflows the other.
    const int mode = std::min(n, static_cast<int>((n + 1) * q));
    const double odds = q / (1.0 - q);
    pmf[static_cast<std::size_t>(mode)] =
        std::exp(std::lgamma(n + 1.0) - std::lgamma(mode + 1.0) - std::lgamma(n - mode + 1.0) + mode * std::log(q) +
                 (n - mode) * std::log1p(-q));
    for (int c = mode; c < n; ++c)
        pmf[static_cast<std::size_t>(c) + 1] = pmf[static_cast<std::size_t>(c)] * (n - c) / (c + 1) * odds;
    for (int c = mode; c > 0; --c)
        pmf[static_cast<std::size_t>(c) - 1] = pmf[static_cast<std::size_t>(c)] * c / (n - c + 1) / odds;
}

namespace {

// A law whose values may be fractions (inside floor( ), ceil( ) and
// round( )): each value with its probability, in increasing order.
using sparse = std::vector<std::pair<fraction, double>>;

struct node_law {
    law dense;
    sparse parts;
    bool fractions = false;  // parts holds the law
};

sparse to_sparse(const node_law &x) {
    if (x.fractions) return x.parts;
    sparse r;
    for (std::size_t k = 0; k < x.dense.p.size(); ++k)
        if (x.dense.p[k] > 0.0) r.emplace_back(fraction{x.dense.lo + static_cast<std::int64_t>(k)}, x.dense.p[k]);
    return r;
}

// Equal values merged, in increasing order.
sparse merged(sparse v) {
    std::sort(v.begin(), v.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    sparse r;
    for (const auto &e : v) {
        if (!r.empty() && r.back().first == e.first)
            r.back().second += e.second;
        else
            r.push_back(e);
    }
    return r;
}

// Whole values only: the dense law, `round` choosing the whole number of
// each fraction.
template <class Round>
law to_dense(const sparse &v, Round round) {
    law r;
    for (const auto &[x, p] : v) accumulate(r, point(round(x)), p);
    return r;
}

node_law of_parts(sparse v) {
    node_law r;
    r.parts = merged(std::move(v));
    r.fractions = true;
    check_width(static_cast<double>(r.parts.size()));
    return r;
}

node_law of_dense(law l) {
    trim(l);
    return node_law{std::move(l), {}, false};
}

// Every combination of the items' values, each with its probability: a
// group's law where no shortcut holds.
sparse enumerated_group(const node &n, const std::vector<sparse> &items, context &c) {
    double combinations = 1.0;
    for (const sparse &s : items) combinations *= static_cast<double>(s.size());
    if (combinations > 4.0e6) throw refused{};
    c.spend(combinations * static_cast<double>(items.size()));
    sparse out;
    std::vector<const fraction *> values(items.size());
    const std::function<void(std::size_t, double)> walk = [&](std::size_t i, double p) {
        if (i == items.size()) {
            out.emplace_back(gather(n, values.data(), nullptr), p);
            return;
        }
        for (const auto &[v, q] : items[i]) {
            values[i] = &v;
            walk(i + 1, p * q);
        }
    };
    walk(0, 1.0);
    return out;
}

// The law of a group of whole-valued items.
law group_law(const node &n, const std::vector<const node_law *> &items, context &c) {
    const selection k = n.kept();
    const bool all = n.select == select_kind::none;
    bool whole = true;
    for (const node_law *x : items) whole = whole && !x->fractions;
    if (whole && all && !n.pool) {
        law r = point(0);
        for (const node_law *x : items) r = convolve(r, x->dense, c);
        return r;
    }
    if (whole && all && n.pool) {
        // Each item meets the comparison or not, independently.
        law r = point(0);
        for (const node_law *x : items) {
            double q = 0.0;
            for (std::size_t i = 0; i < x->dense.p.size(); ++i)
                if (n.pool_on.meets(x->dense.lo + static_cast<std::int64_t>(i))) q += x->dense.p[i];
            r = convolve(r, law{0, {1.0 - q, q}}, c);
        }
        return r;
    }
    if (whole && !n.pool && k.count == 1) {
        // The highest (or lowest) of independent values: the product of
        // their chances of being at most (at least) each total.
        std::int64_t lo = items.front()->dense.lo;
        std::int64_t hi = items.front()->dense.hi();
        for (const node_law *x : items) {
            lo = std::min(lo, x->dense.lo);
            hi = std::max(hi, x->dense.hi());
        }
        check_width(static_cast<double>(hi - lo + 1));
        const auto width = static_cast<std::size_t>(hi - lo + 1);
        c.spend(static_cast<double>(width * items.size()));
        std::vector<double> beyond(width + 1, 1.0);  // beyond[v]: P(every item on the far side of v)
        for (std::size_t v = 0; v <= width; ++v) {
            // Highest: P(all <= lo + v - 1); lowest: P(all >= lo + v).
            double all_p = 1.0;
            for (const node_law *x : items) {
                double q = 0.0;
                for (std::size_t i = 0; i < x->dense.p.size(); ++i) {
                    const std::int64_t value = x->dense.lo + static_cast<std::int64_t>(i);
                    const std::int64_t edge = lo + static_cast<std::int64_t>(v);
                    if (k.highest ? value < edge : value >= edge) q += x->dense.p[i];
                }
                all_p *= q;
            }
            beyond[v] = all_p;
        }
        law r{lo, std::vector<double>(width, 0.0)};
        for (std::size_t v = 0; v < width; ++v)
            r.p[v] = std::max(0.0, k.highest ? beyond[v + 1] - beyond[v] : beyond[v] - beyond[v + 1]);
        return r;
    }
    std::vector<sparse> parts;
    for (const node_law *x : items) parts.push_back(to_sparse(*x));
    return to_dense(merged(enumerated_group(n, parts, c)), [](const fraction &x) { return x.floor(); });
}

node_law combine_laws(const node &n, const node_law &a, const node_law &b, context &c) {
    const bool rounding =
        n.kind == node_kind::round_down || n.kind == node_kind::round_up || n.kind == node_kind::round_near;
    if (rounding) {
        if (!a.fractions) return a;
        return of_dense(to_dense(a.parts, [&](const fraction &x) {
            return n.kind == node_kind::round_down ? x.floor() : n.kind == node_kind::round_up ? x.ceil() : x.nearest();
        }));
    }
    if (n.exact && !(n.kind == node_kind::add || n.kind == node_kind::subtract || n.kind == node_kind::negate) &&
        (a.fractions || b.fractions || n.kind == node_kind::divide_down || n.kind == node_kind::divide_up)) {
        // Fractions: every pair of values.
        const sparse x = to_sparse(a);
        const sparse y = unary(n.kind) ? sparse{{fraction{0}, 1.0}} : to_sparse(b);
        check_width(static_cast<double>(x.size()) * static_cast<double>(y.size()));
        c.spend(static_cast<double>(x.size()) * static_cast<double>(y.size()));
        sparse r;
        for (const auto &[u, p] : x)
            for (const auto &[v, q] : y) r.emplace_back(apply(n.kind, u, unary(n.kind) ? u : v), p * q);
        return of_parts(std::move(r));
    }
    if (a.fractions || b.fractions) {
        // A sum or difference with a fraction on one side.
        const sparse x = to_sparse(a);
        const sparse y = to_sparse(b);
        check_width(static_cast<double>(x.size()) * static_cast<double>(y.size()));
        c.spend(static_cast<double>(x.size()) * static_cast<double>(y.size()));
        sparse r;
        for (const auto &[u, p] : x)
            for (const auto &[v, q] : y) r.emplace_back(apply(n.kind, u, v), p * q);
        return of_parts(std::move(r));
    }
    switch (n.kind) {
    case node_kind::add: return of_dense(convolve(a.dense, b.dense, c));
    case node_kind::subtract: return of_dense(convolve(a.dense, negate(b.dense), c));
    case node_kind::negate: return of_dense(negate(a.dense));
    case node_kind::absolute: return of_dense(transform(a.dense, [](std::int64_t v) { return v < 0 ? -v : v; }));
    default: return of_dense(pairwise(n, a.dense, b.dense, c));
    }
}

}  // namespace

fault exact_law(const formula &f, law &out) {
    out = law{};
    if (static_cast<double>(f.max) - static_cast<double>(f.min) + 1.0 > static_cast<double>(max_law_totals))
        return fault::loi_trop_grande;
    try {
        context c;
        std::vector<node_law> laws;
        // Every law is kept without zero probabilities at its ends (a
        // parenthesis's is its operand's, already so).
        fold(
            f, laws, [&](std::size_t k) { return of_dense(term_law(f.terms[k], c)); },
            [&](const node &n, const node_law &a, const node_law &b) { return combine_laws(n, a, b, c); },
            [&](const node &n, const node_law *const *values) {
                const std::vector<const node_law *> items(values, values + n.item_count);
                if (n.exact) {
                    std::vector<sparse> parts;
                    for (const node_law *x : items) parts.push_back(to_sparse(*x));
                    return of_parts(enumerated_group(n, parts, c));
                }
                return of_dense(group_law(n, items, c));
            });
        out = std::move(laws.back().dense);
        out.truncated = c.truncated;
    } catch (const refused &) {
        return fault::loi_trop_grande;
    } catch (const std::bad_alloc &) {
        return fault::loi_trop_grande;
    }
    return fault::none;
}

namespace {

// n / d, rounded once: the whole part, then what is left.
double to_double(wide_t n, wide_t d) {
    const wide_t q = n / d;
    const wide_t r = n % d;
    return static_cast<double>(static_cast<long double>(q) + static_cast<long double>(r) / static_cast<long double>(d));
}

}  // namespace

law_summary summarize(const formula &f, const law &l) {
    law_summary s = summarize(l);
    s.min = f.min;
    s.max = f.max;
    const exact_moments m = exact_mean(f);
    if (m.known) {
        s.exact = true;
        s.mean_numerator = m.numerator;
        s.mean_denominator = m.denominator;
        s.mean = to_double(m.numerator, m.denominator);
        if (m.variance_known) s.deviation = std::sqrt(to_double(m.variance_numerator, m.variance_denominator));
    } else {
        // Sums of doubles: twelve digits are sound, the last ones are
        // rounding (a mean of 17.5 must not read 17.499999999999996).
        char text[40];
        std::snprintf(text, sizeof text, "%.12g", s.mean);
        s.mean = std::strtod(text, nullptr);
    }
    return s;
}

double critical_chance(const formula &f, bool success) {
    // The logarithm of the chance of none, so that the chance of at least
    // one comes out of expm1 without the loss of 1 - (1 - q)^n.
    double none = 0.0;
    for (const term &t : f.terms) {
        if (!t.is_dice || !(success ? t.has_critical_success : t.has_critical_failure)) continue;
        const compare &mark = success ? t.critical_success : t.critical_failure;
        const law faces = face_law(t);
        double q = 0.0;        // a die marked
        double p_quiet = 0.0;  // neither marked nor exploding
        double p_explode_only = 0.0;
        for (std::size_t k = 0; k < faces.p.size(); ++k) {
            const std::int64_t v = faces.lo + static_cast<std::int64_t>(k);
            const bool marked = mark.meets(t.bounded(v));
            const bool explodes = t.explode != explode_kind::none && t.explode_on.meets(v);
            q += marked ? faces.p[k] : 0.0;
            p_quiet += !marked && !explodes ? faces.p[k] : 0.0;
            p_explode_only += !marked && explodes ? faces.p[k] : 0.0;
        }
        if (t.unique == reroll_kind::once || t.unique_only_some ||
            (t.unique == reroll_kind::always && t.reroll == reroll_kind::once) ||
            (t.explode != explode_kind::none && t.explode != explode_kind::add))
            return -1.0;
        if (t.unique == reroll_kind::always) {
            // A set of distinct faces among those left: none of the marked.
            double left = 0.0;
            double marked = 0.0;
            for (std::size_t k = 0; k < faces.p.size(); ++k) {
                left += faces.p[k] > 0.0 ? 1.0 : 0.0;
                marked +=
                    faces.p[k] > 0.0 && mark.meets(t.bounded(faces.lo + static_cast<std::int64_t>(k))) ? 1.0 : 0.0;
            }
            for (int i = 0; i < t.count; ++i) none += std::log(std::max(0.0, (left - marked - i) / (left - i)));
        } else if (t.explode == explode_kind::add) {
            // Each die's chain of rolls: unmarked extra rolls, then an
            // unmarked face that stops it.
            none += t.count * std::log(p_quiet / (1.0 - p_explode_only));
        } else {
            none += t.count * std::log1p(-q);
        }
    }
    return none == 0.0 ? 0.0 : -std::expm1(none);
}

law_summary summarize(const law &l) {
    law_summary s;
    if (l.p.empty()) return s;
    s.min = l.lo;
    s.max = l.hi();
    double mean = 0.0;
    for (std::size_t k = 0; k < l.p.size(); ++k)
        mean += static_cast<double>(l.lo + static_cast<std::int64_t>(k)) * l.p[k];
    double variance = 0.0;
    for (std::size_t k = 0; k < l.p.size(); ++k) {
        const double d = static_cast<double>(l.lo + static_cast<std::int64_t>(k)) - mean;
        variance += d * d * l.p[k];
    }
    s.mean = mean;
    s.deviation = std::sqrt(variance);
    // The smallest total with P(at most it) >= 1/2, the sums' rounding
    // forgiven.
    double at_most = 0.0;
    s.median = s.max;
    for (std::size_t k = 0; k < l.p.size(); ++k) {
        at_most += l.p[k];
        if (at_most >= 0.5 - 1e-12) {
            s.median = l.lo + static_cast<std::int64_t>(k);
            break;
        }
    }
    return s;
}

}  // namespace toolkit::detail::dice

namespace toolkit::detail::dice {

namespace {

void append_integer(std::string &out, std::int64_t v) {
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, ec == std::errc{} ? end : buf);
}

void append_double(std::string &out, double v) {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, ec == std::errc{} ? end : buf);
}

// A number as French readers write it: `decimals` decimals, a decimal
// comma, no "-0".
std::string french(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    if (s.find_first_not_of("-0.") == std::string::npos && s.front() == '-') s.erase(0, 1);
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

std::string percent(double p) {
    if (p > 0.0 && p < 0.00005) return "<0,01";
    return french(100.0 * p, 2);
}

std::string padded_left(const std::string &s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

}  // namespace

void format_law_chart(const formula &f, const law &l, std::string &out, int width) {
    const law_summary s = summarize(f, l);
    append_name(f, out);
    out += texts::law_title;
    out += texts::law_mean;
    out += french(s.mean, 2);
    out += texts::law_deviation;
    out += french(s.deviation, 2);
    out += texts::law_minimum;
    out += std::to_string(s.min);
    out += texts::law_maximum;
    out += std::to_string(s.max);
    out += texts::law_median;
    out += std::to_string(s.median);
    out += '\n';
    if (l.truncated) out += texts::law_truncated;
    for (const bool success : {true, false}) {
        const double chance = f.critical ? critical_chance(f, success) : -1.0;
        if (chance < 0.0) continue;
        out += success ? texts::law_critical_success : texts::law_critical_failure;
        out += percent(chance);
        out += " %\n";
    }
    // The rows run over the totals whose chance shows: the tails that
    // together weigh less than half of 0,01 % are left out, and said so.
    std::int64_t first = l.lo;
    std::int64_t last = l.hi();
    double tail = 0.0;
    while (first < last && tail + l.p[static_cast<std::size_t>(first - l.lo)] < 0.5e-4)
        tail += l.p[static_cast<std::size_t>(first++ - l.lo)];
    tail = 0.0;
    while (last > first && tail + l.p[static_cast<std::size_t>(last - l.lo)] < 0.5e-4)
        tail += l.p[static_cast<std::size_t>(last-- - l.lo)];
    if (first > s.min || last < s.max) {
        out += texts::law_left_out;
        const auto range = [&](std::int64_t a, std::int64_t b) {
            out += std::to_string(a);
            if (b > a) {
                out += texts::law_range;
                out += std::to_string(b);
            }
        };
        if (first > s.min) range(s.min, first - 1);
        if (first > s.min && last < s.max) out += texts::law_and;
        if (last < s.max) range(last + 1, s.max);
        out += '\n';
    }
    // Rows of `step` consecutive totals from the smallest one shown.
    const std::int64_t span = last - first + 1;
    const std::int64_t step = (span + max_rows - 1) / max_rows;
    struct row {
        std::string label;
        double chance;
        double at_least;
    };
    std::vector<row> rows;
    // The chance of the totals left out below counts in "at least".
    double below = 0.0;
    for (std::int64_t v = l.lo; v < first; ++v) below += l.p[static_cast<std::size_t>(v - l.lo)];
    for (std::int64_t start = first; start <= last; start += step) {
        const std::int64_t end = std::min(last, start + step - 1);
        double chance = 0.0;
        for (std::int64_t v = start; v <= end; ++v) chance += l.p[static_cast<std::size_t>(v - l.lo)];
        std::string label = std::to_string(start);
        if (end > start) {
            label += texts::law_range;
            label += std::to_string(end);
        }
        rows.push_back({label, chance, std::max(0.0, 1.0 - below)});
        below += chance;
    }
    std::size_t label_width = texts::law_total_column.size();
    double largest = 0.0;
    for (const row &r : rows) {
        label_width = std::max(label_width, r.label.size());
        largest = std::max(largest, r.chance);
    }
    // label, "  " chance " %", "  " at least " %", "  " bar
    const std::size_t fixed = label_width + 2 + 8 + 2 + 10 + 2;
    const std::size_t bar_room =
        static_cast<std::size_t>(width) > fixed + 10 ? static_cast<std::size_t>(width) - fixed : 10;
    out += padded_left(std::string{texts::law_total_column}, label_width);
    out += texts::law_other_columns;
    for (const row &r : rows) {
        out += padded_left(r.label, label_width);
        out += "  " + padded_left(percent(r.chance), 6) + " %";
        out += "  " + padded_left(percent(r.at_least), 8) + " %";
        const auto bar = largest > 0.0
                             ? static_cast<std::size_t>(std::lround(r.chance / largest * static_cast<double>(bar_room)))
                             : 0;
        if (bar > 0) out += "  " + std::string(bar, '#');
        out += '\n';
    }
}

// A 128-bit whole number in decimal.
void append_wide(std::string &out, wide_t v) {
    if (v < 0) {
        out += '-';
        v = -v;
    }
    char digits[48];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
    } while (v != 0);
    while (n > 0) out += digits[--n];
}

void format_law_json(const formula &f, const law &l, std::string &out) {
    const law_summary s = summarize(f, l);
    open_json(f, out);
    out += ", \"moyenne\": ";
    append_double(out, s.mean);
    out += ", \"ecart_type\": ";
    append_double(out, s.deviation);
    out += ", \"min\": ";
    append_integer(out, s.min);
    out += ", \"max\": ";
    append_integer(out, s.max);
    out += ", \"mediane\": ";
    append_integer(out, s.median);
    out += ", \"loi\": [";
    bool first = true;
    for (std::size_t k = 0; k < l.p.size(); ++k) {
        if (l.p[k] <= 0.0) continue;
        out += first ? "[" : ", [";
        first = false;
        append_integer(out, l.lo + static_cast<std::int64_t>(k));
        out += ", ";
        append_double(out, l.p[k]);
        out += ']';
    }
    out += ']';
    // After the law, so that what came before stays as it was: the
    // mean as a fraction, "7/2" or "3500", when it is known exactly.
    out += ", \"moyenne_exacte\": ";
    if (s.exact) {
        out += '"';
        append_wide(out, s.mean_numerator);
        if (s.mean_denominator != 1) {
            out += '/';
            append_wide(out, s.mean_denominator);
        }
        out += '"';
    } else {
        out += "null";
    }
    if (l.truncated) out += ", \"reste\": 1e-15";
    if (f.critical)
        for (const bool success : {true, false}) {
            const double chance = critical_chance(f, success);
            out += success ? ", \"critique_reussite\": " : ", \"critique_echec\": ";
            if (chance < 0.0)
                out += "null";
            else
                append_double(out, chance);
        }
    out += "}\n";
}

}  // namespace toolkit::detail::dice

// The exact mean: here beside the law that reads it, so that the law and
// the statistics (which read the law) do not call each other.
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
