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
#include <cstdint>
#include <cstdio>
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

// a * b, the law of the sum of two independent values.
law convolve(const law &a, const law &b, context &c) {
    if (a.p.empty() || b.p.empty()) return {};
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

law power(const law &d, int n, context &c) {
    // Refused before any work when the steps are known to pass the budget.
    const double w = static_cast<double>(d.p.size());
    c.spend(flat(d) ? n * (n * w) / 2.0 : n * (n * w * w) / 2.0);
    c.steps -= flat(d) ? n * (n * w) / 2.0 : n * (n * w * w) / 2.0;
    law r = point(0);
    for (int k = 0; k < n; ++k) r = convolve(r, d, c);
    return r;
}

// One face under the term's reroll rule, before minN and maxN.
law face_law(const term &t) {
    const std::int64_t faces = static_cast<std::int64_t>(t.hi) - t.lo + 1;
    if (t.reroll == reroll_kind::none || t.reroll == reroll_kind::always) {
        const std::int64_t low = t.low();
        return law{low, std::vector<double>(static_cast<std::size_t>(t.hi - low + 1),
                                            1.0 / static_cast<double>(t.hi - low + 1))};
    }
    // Once: kept at the first roll, or rolled again (any face).
    const double m = static_cast<double>(faces);
    const double again = static_cast<double>(std::clamp<std::int64_t>(t.reroll_at - t.lo + 1, 0, faces)) / m;
    law r{t.lo, std::vector<double>(static_cast<std::size_t>(faces), again / m)};
    for (std::int64_t v = t.lo; v <= t.hi; ++v)
        if (v > t.reroll_at) r.p[static_cast<std::size_t>(v - t.lo)] += 1.0 / m;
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
        if (y > 0 && 1.0 - covered < negligible) break;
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

law term_law(const term &t, context &c) {
    if (!t.is_dice) return point(t.constant);
    const law faces = face_law(t);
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

fault exact_law(const formula &f, law &out) {
    out = law{};
    if (static_cast<double>(f.max) - static_cast<double>(f.min) + 1.0 > static_cast<double>(max_law_totals))
        return fault::loi_trop_grande;
    try {
        context c;
        std::vector<law> laws;
        // Every law is kept without zero probabilities at its ends (a
        // group's is its operand's, already so).
        const auto trimmed = [](law l) {
            trim(l);
            return l;
        };
        fold(
            f, laws, [&](std::size_t k) { return trimmed(term_law(f.terms[k], c)); },
            [&](const node &n, const law &a, const law &b) {
                switch (n.kind) {
                case node_kind::add: return trimmed(convolve(a, b, c));
                case node_kind::subtract: return trimmed(convolve(a, negate(b), c));
                case node_kind::negate: return trimmed(negate(a));
                default: return trimmed(pairwise(n, a, b, c));
                }
            });
        out = std::move(laws.back());
    } catch (const refused &) {
        return fault::loi_trop_grande;
    } catch (const std::bad_alloc &) {
        return fault::loi_trop_grande;
    }
    return fault::none;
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
    const law_summary s = summarize(l);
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
    // Rows of `step` consecutive totals from the smallest one.
    const std::int64_t span = s.max - s.min + 1;
    const std::int64_t step = (span + max_rows - 1) / max_rows;
    struct row {
        std::string label;
        double chance;
        double at_least;
    };
    std::vector<row> rows;
    double below = 0.0;
    for (std::int64_t start = s.min; start <= s.max; start += step) {
        const std::int64_t end = std::min(s.max, start + step - 1);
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

void format_law_json(const formula &f, const law &l, std::string &out) {
    const law_summary s = summarize(l);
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
    out += "]}\n";
}

}  // namespace toolkit::detail::dice
