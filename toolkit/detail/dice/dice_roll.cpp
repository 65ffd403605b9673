// SPDX-License-Identifier: MIT
// The dice unit's internal pieces: the parser, the roller and the line
// formatter.  toolkit/dice.cpp puts the public functions on top of them,
// and the statistics (dice_stats.cpp) use the roller, so nothing here may
// call either.
//
// Formulas such as 3d6+2, 4d6kh3, 2d20kl1, 10d10>=8 or 6x4d6kh3,
// parsed, rolled and written out as one line per repetition.
//
// The grammar is written at the top of detail/dice/dice.hpp, its tokens in
// detail/dice/dice_grammar.hpp.  The parser runs once per formula and leaves the
// list of terms with the tree of operators over them, each node with the
// bounds of its value; the roller then draws each face from one value of
// the unit's generator (uniform_face) and evaluates the tree.
//
// Positions given back for a fault are 1-based byte offsets into the text
// the caller passed: the first character that cannot belong to a sound
// formula, or the start of the number or modifier that breaks a limit.

#include "detail/text/ascii.hpp"
#include "detail/dice/dice.hpp"
#include "detail/dice/dice_grammar.hpp"
#include "detail/dice/dice_texts.hpp"
#include "detail/platform/entropy.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <system_error>

namespace toolkit::detail::dice {

namespace {

static_assert(texts::faults.size() == static_cast<std::size_t>(last_fault) + 1);

constexpr std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Range of a value.  The operators combine ranges with overflow checks: a
// result that could leave 64 bits is refused, never wrapped.
struct interval {
    std::int64_t lo;
    std::int64_t hi;
};

enum class combine_result { ok, overflow, zero_divisor, negative_exponent };

// a to the power e, false when it leaves 64 bits.
bool checked_power(std::int64_t a, std::int64_t e, std::int64_t &out) {
    std::int64_t r = 1;
    for (; e > 0; --e) {
        if (a == 0 || a == 1) break;
        if (a == -1) {
            r = e % 2 == 0 ? r : -r;
            break;
        }
        if (__builtin_mul_overflow(r, a, &r)) return false;
    }
    out = a == 0 && e > 0 ? 0 : r;
    return true;
}

combine_result combine(node_kind op, const interval &a, const interval &b, interval &out, bool exact = false) {
    // Into a fresh result first: out may be a or b, and the overflow
    // builtins must never write where they still read.
    interval r{};
    switch (op) {
    case node_kind::add:
        if (__builtin_add_overflow(a.lo, b.lo, &r.lo) || __builtin_add_overflow(a.hi, b.hi, &r.hi))
            return combine_result::overflow;
        break;
    case node_kind::subtract:
        if (__builtin_sub_overflow(a.lo, b.hi, &r.lo) || __builtin_sub_overflow(a.hi, b.lo, &r.hi))
            return combine_result::overflow;
        break;
    case node_kind::multiply: {
        // The operands are independent, so every corner is a result.
        std::int64_t c[4];
        if (__builtin_mul_overflow(a.lo, b.lo, &c[0]) || __builtin_mul_overflow(a.lo, b.hi, &c[1]) ||
            __builtin_mul_overflow(a.hi, b.lo, &c[2]) || __builtin_mul_overflow(a.hi, b.hi, &c[3]))
            return combine_result::overflow;
        r = {*std::min_element(c, c + 4), *std::max_element(c, c + 4)};
        break;
    }
    case node_kind::divide_down:
    case node_kind::divide_up: {
        // A divisor that could be zero is refused.  Otherwise a / b is
        // monotonic in a, and in b on each side of zero, so the corners
        // are the extremes; floor and ceiling keep the order.
        if (b.lo <= 0 && b.hi >= 0) return combine_result::zero_divisor;
        constexpr std::int64_t smallest = std::numeric_limits<std::int64_t>::min();
        if (a.lo == smallest && b.lo <= -1 && b.hi >= -1) return combine_result::overflow;
        const auto div = op == node_kind::divide_down ? divide_floor : divide_ceil;
        const std::int64_t c[4] = {div(a.lo, b.lo), div(a.lo, b.hi), div(a.hi, b.lo), div(a.hi, b.hi)};
        r = {*std::min_element(c, c + 4), *std::max_element(c, c + 4)};
        if (exact) {
            // A fraction: the whole numbers around the extreme corners.
            const std::int64_t lo[4] = {divide_floor(a.lo, b.lo), divide_floor(a.lo, b.hi), divide_floor(a.hi, b.lo),
                                        divide_floor(a.hi, b.hi)};
            const std::int64_t hi[4] = {divide_ceil(a.lo, b.lo), divide_ceil(a.lo, b.hi), divide_ceil(a.hi, b.lo),
                                        divide_ceil(a.hi, b.hi)};
            r = {*std::min_element(lo, lo + 4), *std::max_element(hi, hi + 4)};
        }
        break;
    }
    case node_kind::remainder: {
        // Of the sign of the dividend and smaller than the divisor.
        if (b.lo <= 0 && b.hi >= 0) return combine_result::zero_divisor;
        constexpr std::int64_t smallest = std::numeric_limits<std::int64_t>::min();
        if (a.lo == smallest || b.lo == smallest) return combine_result::overflow;
        const std::int64_t m = std::max(std::abs(b.lo), std::abs(b.hi)) - (exact ? 0 : 1);
        r = {a.lo < 0 ? std::max(a.lo, -m) : 0, a.hi > 0 ? std::min(a.hi, m) : 0};
        if (a.lo >= 0 && a.hi < std::min(std::abs(b.lo), std::abs(b.hi))) r = a;  // already below the divisor
        break;
    }
    case node_kind::power: {
        // The extremes stand at the ends of the base's range (or at 0, 1
        // and -1 within it), raised to the ends of the exponent's range and
        // to the exponents next to them, for the signs of odd and even.
        if (b.lo < 0) return combine_result::negative_exponent;
        std::int64_t bases[5] = {a.lo, a.hi, a.lo, a.lo, a.lo};
        if (a.lo <= 0 && a.hi >= 0) bases[2] = 0;
        if (a.lo <= 1 && a.hi >= 1) bases[3] = 1;
        if (a.lo <= -1 && a.hi >= -1) bases[4] = -1;
        const std::int64_t exps[4] = {b.lo, std::min(b.lo + 1, b.hi), std::max(b.hi - 1, b.lo), b.hi};
        bool first = true;
        for (const std::int64_t x : bases)
            for (const std::int64_t e : exps) {
                std::int64_t v = 0;
                if (!checked_power(x, e, v)) return combine_result::overflow;
                r = first ? interval{v, v} : interval{std::min(r.lo, v), std::max(r.hi, v)};
                first = false;
            }
        break;
    }
    case node_kind::smaller: r = {std::min(a.lo, b.lo), std::min(a.hi, b.hi)}; break;
    case node_kind::larger: r = {std::max(a.lo, b.lo), std::max(a.hi, b.hi)}; break;
    default: return combine_result::overflow;
    }
    out = r;
    return combine_result::ok;
}

// Whether every value of [lo, hi] meets c, and whether none does.
bool meets_all(const compare &c, std::int64_t lo, std::int64_t hi) {
    switch (c.op) {
    case compare_op::at_least: return lo >= c.value;
    case compare_op::above: return lo > c.value;
    case compare_op::at_most: return hi <= c.value;
    case compare_op::below: return hi < c.value;
    case compare_op::equal: return lo == c.value && hi == c.value;
    }
    return false;
}
bool meets_none(const compare &c, std::int64_t lo, std::int64_t hi) {
    switch (c.op) {
    case compare_op::at_least: return hi < c.value;
    case compare_op::above: return hi <= c.value;
    case compare_op::at_most: return lo > c.value;
    case compare_op::below: return lo >= c.value;
    case compare_op::equal: return c.value < lo || c.value > hi;
    }
    return true;
}

// Bounds of a dice term; false when they could leave 64 bits.  T dice are
// rolled: the count, plus up to max_extra when the term explodes into new
// dice.  The kept count follows from T.
bool dice_bounds(term &t) {
    const std::int64_t n = t.count;
    const std::int64_t low = t.low();
    const bool can_explode = t.explode != explode_kind::none && !meets_none(t.explode_on, low, t.top());
    const bool new_dice = can_explode && t.explode != explode_kind::compound;
    const std::int64_t extra = new_dice ? max_extra : 0;
    const std::int64_t t_min = n;
    const std::int64_t t_max = n + extra;
    const auto kept = [&](std::int64_t rolled) -> std::int64_t { return t.kept(static_cast<int>(rolled)).count; };
    // The values one die can take, before minN and maxN.
    std::int64_t da = low;
    std::int64_t db = t.top();
    if (can_explode && t.explode == explode_kind::penetrate) da = low - 1;  // an extra roll counts one less
    if (can_explode && t.explode == explode_kind::compound) {
        // Up to max_extra exploding faces added to the last one.
        std::int64_t ea = t.hi;
        std::int64_t eb = low;
        for (std::int64_t v = low; v <= t.hi; ++v)
            if (t.explode_on.meets(v) && !(t.reroll == reroll_kind::always && t.reroll_on.meets(v))) {
                ea = std::min(ea, v);
                eb = std::max(eb, v);
            }
        da = low + max_extra * std::min<std::int64_t>(0, ea);
        db = t.top() + max_extra * std::max<std::int64_t>(0, eb);
    }
    da = t.bounded(da);
    db = t.bounded(db);
    if (t.pool) {
        // Each kept die adds -1, 0 or 1.
        const bool fail_all = t.has_failures && meets_all(t.failure_on, da, db);
        const bool fail_none = !t.has_failures || meets_none(t.failure_on, da, db);
        const std::int64_t ca = (meets_all(t.pool_on, da, db) ? 1 : 0) - (fail_none ? 0 : 1);
        const std::int64_t cb = (meets_none(t.pool_on, da, db) ? 0 : 1) - (fail_all ? 1 : 0);
        da = ca;
        db = cb;
    }
    const bool only_old = t.explode != explode_kind::penetrate && t.explode != explode_kind::compound;
    std::int64_t lo_sum = 0;
    std::int64_t hi_sum = 0;
    if (__builtin_mul_overflow(db >= 0 ? kept(t_max) : kept(t_min), db, &hi_sum)) return false;
    if (da >= 0 || t.pool || !only_old) {
        if (__builtin_mul_overflow(da >= 0 ? kept(t_min) : kept(t_max), da, &lo_sum)) return false;
    } else {
        // Dice below zero (Fudge -1s, or a term held by a negative minN):
        // an extra die needs an exploding face, so at most `count` dice
        // show the low face when every exploding face is not below zero.
        // Dropping the highest is the one case where explosions help the
        // low end: each one adds a die, so fewer of the low dice are
        // dropped.
        bool exploding_below_zero = false;
        for (std::int64_t v = low; can_explode && v <= t.hi && v < 0; ++v)
            if (t.explode_on.meets(v)) exploding_below_zero = true;
        std::int64_t minus = kept(t_max);
        if (!exploding_below_zero) {
            minus = kept(n);
            if (t.select == select_kind::drop_high) minus += std::min<std::int64_t>(t.select_n, extra);
        }
        if (__builtin_mul_overflow(minus, da, &lo_sum)) return false;
    }
    if (can_explode && t.explode == explode_kind::penetrate && t.select == select_kind::none && !t.pool) {
        // The first roll of each die counts whole, up to max_extra extra
        // rolls one less.
        const std::int64_t first_lo = t.bounded(low);
        const std::int64_t first_hi = t.bounded(t.top());
        const std::int64_t extra_lo = std::min<std::int64_t>(0, t.bounded(low - 1));
        const std::int64_t extra_hi = std::max<std::int64_t>(0, t.bounded(t.top() - 1));
        std::int64_t extras_lo = 0;
        std::int64_t extras_hi = 0;
        if (__builtin_mul_overflow(std::int64_t{max_extra}, extra_lo, &extras_lo) ||
            __builtin_mul_overflow(std::int64_t{max_extra}, extra_hi, &extras_hi) ||
            __builtin_mul_overflow(n, first_lo, &lo_sum) || __builtin_add_overflow(lo_sum, extras_lo, &lo_sum) ||
            __builtin_mul_overflow(n, first_hi, &hi_sum) || __builtin_add_overflow(hi_sum, extras_hi, &hi_sum))
            return false;
    }
    if (t.unique == reroll_kind::always && !t.unique_only_some && t.explode == explode_kind::none && !t.pool) {
        // Distinct faces: the kept ones among the `count` lowest faces
        // left at the least, among the `count` highest at the most.
        std::vector<std::int64_t> left;
        for (std::int64_t v = t.lo; v <= t.hi; ++v)
            if (!(t.reroll == reroll_kind::always && t.rerolls(v))) left.push_back(t.bounded(v));
        const selection k = t.kept(t.count);
        const auto rolled = static_cast<std::size_t>(t.count);
        const auto kept_count = static_cast<std::size_t>(k.count);
        lo_sum = 0;
        hi_sum = 0;
        for (std::size_t i = 0; i < kept_count; ++i) {
            lo_sum += k.highest ? left[rolled - 1 - i] : left[i];
            hi_sum += k.highest ? left[left.size() - 1 - i] : left[left.size() - rolled + i];
        }
    }
    t.min = lo_sum;
    t.max = hi_sum;
    return true;
}

// The same signs in several places.
constexpr sign explosions[] = {sign::explode, sign::compound, sign::penetrate};
constexpr sign comparisons[] = {sign::at_least, sign::above, sign::at_most, sign::below, sign::equal};
constexpr sign modifiers[] = {
    sign::explode,  sign::compound,  sign::penetrate, sign::reroll,     sign::reroll_once,      sign::keep_high,
    sign::keep_low, sign::drop_low,  sign::drop_high, sign::floor,      sign::ceiling,          sign::at_least,
    sign::above,    sign::at_most,   sign::below,     sign::equal,      sign::critical_success, sign::critical_failure,
    sign::sort_up,  sign::sort_down, sign::unique,    sign::unique_once};
constexpr sign power_sign = sign::power;
constexpr sign selections[] = {sign::keep_high, sign::keep_low, sign::drop_low, sign::drop_high};
constexpr sign functions[] = {sign::absolute,   sign::round_down, sign::round_up,
                              sign::round_near, sign::smaller,    sign::larger};

select_kind selection_of(sign s) {
    switch (s) {
    case sign::keep_high: return select_kind::keep_high;
    case sign::keep_low: return select_kind::keep_low;
    case sign::drop_low: return select_kind::drop_low;
    default: return select_kind::drop_high;
    }
}

node_kind function_of(sign s) {
    switch (s) {
    case sign::absolute: return node_kind::absolute;
    case sign::round_down: return node_kind::round_down;
    case sign::round_up: return node_kind::round_up;
    case sign::round_near: return node_kind::round_near;
    case sign::smaller: return node_kind::smaller;
    default: return node_kind::larger;
    }
}

// Denominators of fractions stay below this, so that no product of two
// values leaves 128 bits (a value below 2^63 times two denominators).
constexpr std::int64_t max_denominator = std::int64_t{1} << 31;

std::int64_t denominator_product(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r) || r > max_denominator) return max_denominator + 1;
    return r;
}

compare_op comparison_of(sign s) {
    switch (s) {
    case sign::at_least: return compare_op::at_least;
    case sign::above: return compare_op::above;
    case sign::at_most: return compare_op::at_most;
    case sign::below: return compare_op::below;
    default: return compare_op::equal;
    }
}

class parser {
public:
    parser(std::string_view text, formula &f) : s_(text), f_(f) {}

    outcome run() {
        f_ = formula{};
        skip_blanks();
        if (at_end()) return fail(fault::vide, i_ + 1);
        if (!parse_repeat()) return error_;
        if (parse_expr() < 0) return error_;
        const std::size_t body_end = i_;
        skip_blanks();
        if (!at_end()) {
            if (!matches(sign::label)) return fail(fault::caractere, i_ + 1);
            if (!parse_label()) return error_;
        }
        f_.text = s_.substr(body_start_, body_end - body_start_);
        const node &root = f_.nodes.back();
        f_.min = root.min;
        f_.max = root.max;
        return {};
    }

private:
    std::string_view s_;
    formula &f_;
    std::size_t i_ = 0;
    std::size_t body_start_ = 0;
    outcome error_{};

    outcome fail(fault e, std::size_t position) {
        error_ = {e, static_cast<int>(position)};
        return error_;
    }
    bool refuse(fault e, std::size_t position) {
        fail(e, position);
        return false;
    }
    bool at_end() const { return i_ >= s_.size(); }
    char peek() const { return at_end() ? '\0' : s_[i_]; }
    void skip_blanks() {
        while (!at_end() && is_blank(s_[i_])) ++i_;
    }

    // The longest token of the notation at the cursor among the signs
    // allowed; its length is 0 when none matches.
    struct found {
        sign what;
        std::size_t length;
    };
    found match(std::span<const sign> allowed) const {
        found best{sign::dice, 0};
        for (const token &t : tokens) {
            if (t.text.size() <= best.length || std::find(allowed.begin(), allowed.end(), t.what) == allowed.end())
                continue;
            if (s_.size() - i_ < t.text.size()) continue;
            bool same = true;
            for (std::size_t k = 0; k < t.text.size() && same; ++k) same = ascii_lower(s_[i_ + k]) == t.text[k];
            if (same) best = {t.what, t.text.size()};
        }
        return best;
    }
    bool matches(sign s) const {
        const sign one[] = {s};
        return match(one).length > 0;
    }

    // Digits at the cursor, saturating at int64_max + 1 so that any longer
    // number is seen as too large.
    struct number {
        std::uint64_t value;
        bool too_large;
    };
    number read_number() {
        constexpr std::uint64_t limit = static_cast<std::uint64_t>(int64_max);
        std::uint64_t v = 0;
        bool big = false;
        while (!at_end() && is_digit(s_[i_])) {
            const auto d = static_cast<std::uint64_t>(s_[i_] - '0');
            if (v > (limit - d) / 10)
                big = true;
            else
                v = v * 10 + d;
            ++i_;
        }
        return {v, big};
    }

    // "Kx" in front: only a run of digits directly followed by x or X.
    bool parse_repeat() {
        std::size_t j = i_;
        while (j < s_.size() && is_digit(s_[j])) ++j;
        if (j > i_ && j < s_.size() && ascii_lower(s_[j]) == 'x') {
            const std::size_t start = i_;
            const number n = read_number();
            if (n.too_large || n.value < 1 || n.value > static_cast<std::uint64_t>(max_repeat)) {
                fail(fault::repetitions, start + 1);
                return false;
            }
            f_.repeat = static_cast<int>(n.value);
            ++i_;  // the x
            skip_blanks();
        }
        body_start_ = i_;
        return true;
    }

    // label := '#' text, blanks around it dropped; no control character.
    bool parse_label() {
        ++i_;  // the #
        skip_blanks();
        for (std::size_t k = i_; k < s_.size(); ++k) {
            const auto c = static_cast<unsigned char>(s_[k]);
            if (c < 0x20 || c == 0x7f) {
                fail(fault::caractere, k + 1);
                return false;
            }
        }
        std::size_t end = s_.size();
        while (end > i_ && is_blank(s_[end - 1])) --end;
        f_.label = s_.substr(i_, end - i_);
        i_ = s_.size();
        return true;
    }

    // Inside how many floor( ), ceil( ) and round( ): within one, a
    // division is exact and values may be fractions.
    int exact_depth_ = 0;

    // A new node over a and b (b < 0 for one operand), with its bounds;
    // -1 after a fault.
    int add_node(node_kind kind, int a, int b, std::size_t op_at) {
        node n;
        n.kind = kind;
        n.a = a;
        n.b = b;
        n.position = static_cast<int>(op_at);
        n.exact = exact_depth_ > 0;
        const node &x = f_.nodes[static_cast<std::size_t>(a)];
        n.denominator = x.denominator;
        if (kind == node_kind::group) {
            n.min = x.min;
            n.max = x.max;
        } else if (kind == node_kind::negate || kind == node_kind::absolute) {
            if (x.min == std::numeric_limits<std::int64_t>::min()) {
                fail(fault::depassement, op_at);
                return -1;
            }
            n.min = -x.max;
            n.max = -x.min;
            if (kind == node_kind::absolute) {
                n.min = x.min >= 0 ? x.min : x.max <= 0 ? -x.max : 0;
                n.max = std::max(std::abs(x.min), std::abs(x.max));
            }
        } else if (kind == node_kind::round_down || kind == node_kind::round_up || kind == node_kind::round_near) {
            // The bounds of a fraction are already whole numbers around it.
            n.min = x.min;
            n.max = x.max;
            n.denominator = 1;
        } else {
            const node &y = f_.nodes[static_cast<std::size_t>(b)];
            interval r{};
            const bool exact_division = n.exact && (kind == node_kind::divide_down || kind == node_kind::divide_up);
            switch (combine(kind, {x.min, x.max}, {y.min, y.max}, r, n.exact)) {
            case combine_result::ok: break;
            case combine_result::overflow: fail(fault::depassement, op_at); return -1;
            case combine_result::zero_divisor: fail(fault::division, op_at); return -1;
            case combine_result::negative_exponent: fail(fault::exposant, op_at); return -1;
            }
            n.min = r.lo;
            n.max = r.hi;
            if (n.exact) {
                if (kind == node_kind::power) {
                    // A fraction exponent has no exact value.
                    if (y.denominator != 1) {
                        fail(fault::exposant, op_at);
                        return -1;
                    }
                    std::int64_t d = 1;
                    for (std::int64_t e = 0; e < y.max && x.denominator > 1 && d <= max_denominator; ++e)
                        d = denominator_product(d, x.denominator);
                    n.denominator = d;
                } else {
                    n.denominator = denominator_product(x.denominator, y.denominator);
                    if (exact_division)
                        n.denominator = denominator_product(n.denominator, std::max(std::abs(y.min), std::abs(y.max)));
                }
                if (n.denominator > max_denominator) {
                    fail(fault::depassement, op_at);
                    return -1;
                }
                if (exact_division || n.denominator > 1) f_.exact = true;
            }
        }
        f_.nodes.push_back(n);
        return static_cast<int>(f_.nodes.size() - 1);
    }

    // Where an expression ends: the end, a closing sign, a comma, a label.
    bool at_expression_end() const {
        const sign ends[] = {sign::close, sign::group_close, sign::comma, sign::label};
        return at_end() || match(ends).length > 0;
    }

    // expr := product { sep product }
    int parse_expr() {
        int left = parse_product();
        while (left >= 0) {
            const std::size_t after = i_;
            skip_blanks();
            if (at_expression_end()) {
                i_ = after;
                return left;
            }
            const sign ops[] = {sign::add, sign::subtract};
            const found op = match(ops);
            node_kind kind = node_kind::add;
            std::size_t op_at = i_ + 1;
            if (op.length > 0) {
                kind = op.what == sign::add ? node_kind::add : node_kind::subtract;
                i_ += op.length;
                skip_blanks();
            } else if (i_ > after && (is_digit(peek()) || ascii_lower(peek()) == 'd' || peek() == '(')) {
                op_at = after + 1;  // blanks between two terms add them
            } else {
                fail(fault::caractere, i_ + 1);
                return -1;
            }
            const int right = parse_product();
            if (right < 0) return -1;
            left = add_node(kind, left, right, op_at);
        }
        return left;
    }

    // product := unary { ('*' | '/' | '/^' | '%') unary }
    int parse_product() {
        int left = parse_unary();
        while (left >= 0) {
            const std::size_t after = i_;
            skip_blanks();
            const sign ops[] = {sign::multiply, sign::divide_down, sign::divide_up, sign::remainder, sign::power};
            const found op = match(ops);
            if (op.length == 0 || op.what == sign::power) {
                i_ = after;
                return left;
            }
            const std::size_t op_at = i_ + 1;
            i_ += op.length;
            skip_blanks();
            // A "%" with nothing after it is a slip of the faces' "d%".
            if (op.what == sign::remainder && at_expression_end()) {
                fail(fault::caractere, op_at);
                return -1;
            }
            const int right = parse_unary();
            if (right < 0) return -1;
            const node_kind kind = op.what == sign::multiply      ? node_kind::multiply
                                   : op.what == sign::divide_down ? node_kind::divide_down
                                   : op.what == sign::divide_up   ? node_kind::divide_up
                                                                  : node_kind::remainder;
            left = add_node(kind, left, right, op_at);
        }
        return left;
    }

    // unary := '-' unary | power
    int parse_unary() {
        if (matches(sign::subtract)) {
            const std::size_t op_at = i_ + 1;
            ++i_;
            skip_blanks();
            const int x = parse_unary();
            return x < 0 ? -1 : add_node(node_kind::negate, x, -1, op_at);
        }
        return parse_power();
    }

    // power := primary [ ('^' | '**') unary ], from right to left: 2^3^2
    // is 2^9, and -2^2 is -4.
    int parse_power() {
        const int base = parse_primary();
        if (base < 0) return -1;
        const std::size_t after = i_;
        skip_blanks();
        const found op = match(std::span<const sign>{&power_sign, 1});
        if (op.length == 0) {
            i_ = after;
            return base;
        }
        const std::size_t op_at = i_ + 1;
        i_ += op.length;
        skip_blanks();
        const int exponent = parse_unary();
        return exponent < 0 ? -1 : add_node(node_kind::power, base, exponent, op_at);
    }

    // An expression between an opening sign already read and `closing`.
    int parse_inner(sign closing, fault missing) {
        skip_blanks();
        const int inner = parse_expr();
        if (inner < 0) return -1;
        skip_blanks();
        if (!matches(closing)) {
            fail(missing, i_ + 1);
            return -1;
        }
        ++i_;
        return inner;
    }

    // name '(' expr [',' expr] ')': the name and its '(' already matched.
    int parse_function(sign name, std::size_t length) {
        const std::size_t at = i_ + 1;
        i_ += length;
        const node_kind kind = function_of(name);
        const bool two = kind == node_kind::smaller || kind == node_kind::larger;
        const bool rounds =
            kind == node_kind::round_down || kind == node_kind::round_up || kind == node_kind::round_near;
        if (rounds) ++exact_depth_;
        const int a = parse_inner(two ? sign::comma : sign::close, two ? fault::caractere : fault::parenthese);
        int b = -1;
        if (a >= 0 && two) b = parse_inner(sign::close, fault::parenthese);
        if (rounds) --exact_depth_;
        if (a < 0 || (two && b < 0)) return -1;
        return add_node(kind, a, b, at);
    }

    // group := '{' expr { ',' expr } '}' [select] [compare]: the '{' at the cursor.
    int parse_group() {
        const std::size_t open_at = i_ + 1;
        ++i_;
        std::vector<int> items;
        for (;;) {
            skip_blanks();
            const int item = parse_expr();
            if (item < 0) return -1;
            items.push_back(item);
            skip_blanks();
            if (matches(sign::comma)) {
                ++i_;
                continue;
            }
            if (!matches(sign::group_close)) {
                fail(fault::accolade, i_ + 1);
                return -1;
            }
            ++i_;
            break;
        }
        node n;
        n.kind = node_kind::dice_group;
        n.position = static_cast<int>(open_at);
        n.exact = exact_depth_ > 0;
        n.first_item = static_cast<int>(f_.items.size());
        n.item_count = static_cast<int>(items.size());
        f_.items.insert(f_.items.end(), items.begin(), items.end());
        const std::size_t rule_at = i_;
        const found m = match(selections);
        if (m.length > 0) {
            i_ += m.length;
            std::int64_t v = 1;
            if (is_digit(peek()) && !modifier_number(v)) return -1;
            // Keeping among one sub-total is a slip: said as such (below),
            // before the count.
            if (v > n.item_count && n.item_count > 1) {
                fail(fault::garde, rule_at + 1);
                return -1;
            }
            n.select = selection_of(m.what);
            n.select_n = static_cast<int>(v);
        }
        bool present = false;
        if (!parse_compare(n.pool_on, present)) return -1;
        n.pool = present;
        // Keeping or counting among one sub-total is a slip: the dice of
        // one formula are kept with the term's own kh, counted with its own
        // comparison.
        if ((n.select != select_kind::none || n.pool) && n.item_count < 2) {
            fail(fault::groupe, rule_at + 1);
            return -1;
        }
        if (n.pool) f_.pool = true;
        // Bounds: the kept items at their smallest and at their largest,
        // or how many can meet the comparison.
        const selection k = n.kept();
        std::vector<std::int64_t> lows;
        std::vector<std::int64_t> highs;
        std::int64_t denominator = 1;
        int always = 0;
        int sometimes = 0;
        for (const int item : items) {
            const node &x = f_.nodes[static_cast<std::size_t>(item)];
            lows.push_back(x.min);
            highs.push_back(x.max);
            denominator = denominator_product(denominator, x.denominator);
            always += meets_all(n.pool_on, x.min, x.max) && x.denominator == 1 ? 1 : 0;
            sometimes += meets_none(n.pool_on, x.min, x.max) && x.denominator == 1 ? 0 : 1;
        }
        if (n.pool) {
            n.min = std::max(0, always - (n.item_count - k.count));
            n.max = std::min(sometimes, k.count);
        } else {
            const auto kept_sum = [&](std::vector<std::int64_t> &v, std::int64_t &out) {
                std::sort(v.begin(), v.end());
                if (k.highest) std::reverse(v.begin(), v.end());
                out = 0;
                for (int i = 0; i < k.count; ++i)
                    if (__builtin_add_overflow(out, v[static_cast<std::size_t>(i)], &out)) return false;
                return true;
            };
            if (!kept_sum(lows, n.min) || !kept_sum(highs, n.max)) {
                fail(fault::depassement, open_at);
                return -1;
            }
            n.denominator = denominator;
            if (n.exact && denominator > max_denominator) {
                fail(fault::depassement, open_at);
                return -1;
            }
        }
        f_.nodes.push_back(n);
        return static_cast<int>(f_.nodes.size() - 1);
    }

    // primary := '(' expr ')' | name '(' ... ')' | group | number | dice
    int parse_primary() {
        if (at_end()) {
            fail(fault::nombre_attendu, i_ + 1);
            return -1;
        }
        if (matches(sign::open)) {
            const std::size_t open_at = i_ + 1;
            ++i_;
            const int inner = parse_inner(sign::close, fault::parenthese);
            return inner < 0 ? -1 : add_node(node_kind::group, inner, -1, open_at);
        }
        if (matches(sign::group_open)) return parse_group();
        if (const found fn = match(functions); fn.length > 0) return parse_function(fn.what, fn.length);
        if (!parse_operand()) return -1;
        const term &t = f_.terms.back();
        node n;
        n.kind = node_kind::term;
        n.a = static_cast<int>(f_.terms.size() - 1);
        n.position = t.position;
        n.min = t.min;
        n.max = t.max;
        f_.nodes.push_back(n);
        return static_cast<int>(f_.nodes.size() - 1);
    }

    bool parse_operand() {
        term t;
        t.position = static_cast<int>(i_ + 1);
        const std::size_t start = i_;
        std::uint64_t count = 1;
        bool count_too_large = false;
        bool has_count = false;
        if (is_digit(peek())) {
            const number n = read_number();
            has_count = true;
            count = n.value;
            count_too_large = n.too_large;
        } else if (!matches(sign::dice)) {
            fail(fault::caractere, i_ + 1);
            return false;
        }
        if (!matches(sign::dice)) {
            // A constant.
            if (count_too_large) {
                fail(fault::nombre_trop_grand, start + 1);
                return false;
            }
            t.constant = static_cast<std::int64_t>(count);
            t.min = t.max = t.constant;
            f_.terms.push_back(t);
            return true;
        }
        if (has_count && (count_too_large || count < 1 || count > static_cast<std::uint64_t>(max_dice))) {
            fail(fault::nombre_de_des, start + 1);
            return false;
        }
        t.is_dice = true;
        t.count = static_cast<int>(count);
        ++i_;  // the d
        if (!parse_faces(t) || !parse_modifiers(t)) return false;
        if (!dice_bounds(t)) {
            fail(fault::depassement, start + 1);
            return false;
        }
        if (t.pool) f_.pool = true;
        f_.terms.push_back(t);
        return true;
    }

    bool parse_faces(term &t) {
        const sign faces[] = {sign::percent, sign::fudge};
        const found f = match(faces);
        if (f.length > 0 && f.what == sign::percent) {
            ++i_;
            t.lo = 1;
            t.hi = 100;
        } else if (f.length > 0) {
            ++i_;
            t.fudge = true;
            t.lo = -1;
            t.hi = 1;
        } else if (is_digit(peek())) {
            const std::size_t start = i_;
            const number n = read_number();
            if (n.too_large || n.value < static_cast<std::uint64_t>(min_faces) ||
                n.value > static_cast<std::uint64_t>(max_faces)) {
                fail(fault::nombre_de_faces, start + 1);
                return false;
            }
            t.lo = 1;
            t.hi = static_cast<int>(n.value);
        } else {
            fail(fault::faces_attendues, i_ + 1);
            return false;
        }
        t.explode_on = {compare_op::equal, t.hi};
        return true;
    }

    // The number a modifier needs, right after its letters.
    bool modifier_number(std::int64_t &value) {
        if (!is_digit(peek())) {
            fail(fault::nombre_attendu, i_ + 1);
            return false;
        }
        const std::size_t start = i_;
        const number n = read_number();
        if (n.too_large) {
            fail(fault::nombre_trop_grand, start + 1);
            return false;
        }
        value = static_cast<std::int64_t>(n.value);
        return true;
    }

    // A comparison and its number at the cursor, when one stands there.
    bool parse_compare(compare &c, bool &present) {
        const found op = match(comparisons);
        present = op.length > 0;
        if (!present) return true;
        i_ += op.length;
        c.op = comparison_of(op.what);
        return modifier_number(c.value);
    }

    bool parse_modifiers(term &t) {
        std::size_t explode_at = 0;
        std::size_t unique_at = 0;
        for (;;) {
            const std::size_t at = i_;
            const found m = match(modifiers);
            if (m.length == 0) break;
            i_ += m.length;
            if (std::find(std::begin(explosions), std::end(explosions), m.what) != std::end(explosions)) {
                if (t.explode != explode_kind::none) return refuse(fault::modificateur_repete, at + 1);
                t.explode = m.what == sign::explode    ? explode_kind::add
                            : m.what == sign::compound ? explode_kind::compound
                                                       : explode_kind::penetrate;
                explode_at = at;
                bool threshold = false;
                if (!parse_compare(t.explode_on, threshold)) return false;
            } else if (m.what == sign::reroll || m.what == sign::reroll_once) {
                // "rN": N or less; "r<T" and the others: as the comparison
                // says.
                compare on{compare_op::at_most, 0};
                bool threshold = false;
                if (!is_digit(peek()) && !parse_compare(on, threshold)) return false;
                if (!threshold && !modifier_number(on.value)) return false;
                if (t.reroll != reroll_kind::none) return refuse(fault::modificateur_repete, at + 1);
                const bool once = m.what == sign::reroll_once;
                // Rolling again while every face meets the condition would
                // never end; once, it is merely a second roll.
                if (!once && meets_all(on, t.lo, t.hi)) return refuse(fault::relance, at + 1);
                t.reroll = once ? reroll_kind::once : reroll_kind::always;
                t.reroll_on = on;
            } else if (m.what == sign::unique || m.what == sign::unique_once) {
                if (t.unique != reroll_kind::none) return refuse(fault::modificateur_repete, at + 1);
                t.unique = m.what == sign::unique ? reroll_kind::always : reroll_kind::once;
                unique_at = at;
                // "u=5": only a 5 equal to an earlier one is rolled again.
                if (!parse_compare(t.unique_on, t.unique_only_some)) return false;
            } else if (m.what == sign::critical_success || m.what == sign::critical_failure) {
                const bool success = m.what == sign::critical_success;
                if (success ? t.has_critical_success : t.has_critical_failure)
                    return refuse(fault::modificateur_repete, at + 1);
                compare on{compare_op::equal, success ? t.hi : t.lo};
                bool threshold = false;
                if (!parse_compare(on, threshold)) return false;
                (success ? t.has_critical_success : t.has_critical_failure) = true;
                (success ? t.critical_success : t.critical_failure) = on;
                f_.critical = true;
            } else if (m.what == sign::sort_up || m.what == sign::sort_down) {
                if (t.sort != sort_kind::none) return refuse(fault::modificateur_repete, at + 1);
                t.sort = m.what == sign::sort_up ? sort_kind::ascending : sort_kind::descending;
            } else if (m.what == sign::keep_high || m.what == sign::keep_low || m.what == sign::drop_low ||
                       m.what == sign::drop_high) {
                // Without a number: one die ("2d20kh" is advantage).
                std::int64_t v = 1;
                if (is_digit(peek()) && !modifier_number(v)) return false;
                if (t.select != select_kind::none) return refuse(fault::modificateur_repete, at + 1);
                if (v > t.count) return refuse(fault::garde, at + 1);
                t.select = m.what == sign::keep_high  ? select_kind::keep_high
                           : m.what == sign::keep_low ? select_kind::keep_low
                           : m.what == sign::drop_low ? select_kind::drop_low
                                                      : select_kind::drop_high;
                t.select_n = static_cast<int>(v);
            } else if (m.what == sign::floor || m.what == sign::ceiling) {
                std::int64_t v = 0;
                if (!modifier_number(v)) return false;
                const bool floor = m.what == sign::floor;
                if (floor ? t.has_floor : t.has_ceiling) return refuse(fault::modificateur_repete, at + 1);
                (floor ? t.has_floor : t.has_ceiling) = true;
                (floor ? t.floor : t.ceiling) = v;
                if (t.has_floor && t.has_ceiling && t.floor > t.ceiling) return refuse(fault::bornes, at + 1);
            } else {
                // A comparison: the pool, which closes the term.
                i_ = at;
                bool present = false;
                if (!parse_compare(t.pool_on, present)) return false;
                t.pool = true;
                if (matches(sign::failures)) {
                    ++i_;
                    t.has_failures = true;
                    bool threshold = false;
                    if (is_digit(peek())) {
                        if (!modifier_number(t.failure_on.value)) return false;
                    } else if (!parse_compare(t.failure_on, threshold)) {
                        return false;
                    } else if (!threshold) {
                        return refuse(fault::nombre_attendu, i_ + 1);
                    }
                }
                // What may follow a count: the marks and the order shown.
                for (;;) {
                    const std::size_t late = i_;
                    const sign after_pool[] = {sign::critical_success, sign::critical_failure, sign::sort_up,
                                               sign::sort_down};
                    const found p = match(after_pool);
                    if (p.length == 0) break;
                    i_ += p.length;
                    if (p.what == sign::sort_up || p.what == sign::sort_down) {
                        if (t.sort != sort_kind::none) return refuse(fault::modificateur_repete, late + 1);
                        t.sort = p.what == sign::sort_up ? sort_kind::ascending : sort_kind::descending;
                        continue;
                    }
                    const bool success = p.what == sign::critical_success;
                    if (success ? t.has_critical_success : t.has_critical_failure)
                        return refuse(fault::modificateur_repete, late + 1);
                    compare on{compare_op::equal, success ? t.hi : t.lo};
                    bool threshold = false;
                    if (!parse_compare(on, threshold)) return false;
                    (success ? t.has_critical_success : t.has_critical_failure) = true;
                    (success ? t.critical_success : t.critical_failure) = on;
                    f_.critical = true;
                }
                break;
            }
        }
        // Unique dice: more dice than faces left, or dice added without end
        // by an explosion, could never all differ.
        const bool every_face_unique = !t.unique_only_some || meets_all(t.unique_on, t.low(), t.top());
        if (t.unique == reroll_kind::always && every_face_unique &&
            (t.count > t.faces_left() || (t.explode != explode_kind::none && t.explode != explode_kind::compound)))
            return refuse(fault::relance, unique_at + 1);
        // An explosion on every face the die can show would never end.
        if (t.explode != explode_kind::none && meets_all(t.explode_on, t.low(), t.top()))
            return refuse(fault::seuil, explode_at + 1);
        return true;
    }
};

// The unit's generator and whether it was seeded; see seed_generator.
struct unit_generator {
    xoshiro256 engine;
    bool seeded = false;
};
unit_generator &generator() {
    static unit_generator g;
    return g;
}

// One die under the term's reroll rule: its face, and whether a first face
// was rolled again.  Rolling again until the die shows more than the bound
// is the same law as one roll among the faces above it once a face at or
// below it came up: so at most two draws, whatever the bound.
struct rolled_face {
    std::int64_t value;
    bool rerolled;
};
// One of the faces that "r" does not roll again, all equally likely, from
// one draw: the faces it leaves are a run (at most N, at least N, below,
// above), or every face but one ("=N").
std::int64_t face_left(const term &t, const source &draw) {
    if (t.reroll_on.op != compare_op::equal) return uniform_face(draw, t.low(), t.top());
    const std::int64_t v = uniform_face(draw, t.lo, t.hi - 1);
    return v >= t.reroll_on.value ? v + 1 : v;
}

rolled_face face(const term &t, const source &draw) {
    const std::int64_t v = uniform_face(draw, t.lo, t.hi);
    switch (t.reroll) {
    case reroll_kind::none: return {v, false};
    case reroll_kind::always:
        if (!t.reroll_on.meets(v)) return {v, false};
        return {face_left(t, draw), true};
    case reroll_kind::once:
        if (!t.reroll_on.meets(v)) return {v, false};
        return {uniform_face(draw, t.lo, t.hi), true};
    }
    return {v, false};
}

// A face under the reroll rule and the unique rule: a face equal to one
// that an earlier die of the term shows is rolled again, until it differs
// ("u", which the parser allows only while faces are left) or once ("uo").
rolled_face unique_face(const term &t, const source &draw, const die *earlier, std::size_t n) {
    rolled_face f = face(t, draw);
    if (t.unique == reroll_kind::none) return f;
    const auto taken = [&](std::int64_t v) {
        if (t.unique_only_some && !t.unique_on.meets(v)) return false;
        for (std::size_t k = 0; k < n; ++k)
            if (earlier[k].value == v) return true;
        return false;
    };
    if (t.unique == reroll_kind::once) {
        if (!taken(f.value)) return f;
        return {face(t, draw).value, true};
    }
    while (taken(f.value)) f = {face(t, draw).value, true};
    return f;
}

// Marks the dice that keep or drop leaves out.  Among equal values the die
// rolled first is kept.
void select_dice(const term &t, die *dice, std::size_t n, std::vector<std::uint32_t> &order) {
    if (t.select == select_kind::none) return;
    const selection chosen = t.kept(static_cast<int>(n));
    const auto keep = static_cast<std::size_t>(chosen.count);
    const bool high = chosen.highest;
    order.resize(n);
    for (std::size_t k = 0; k < n; ++k) order[k] = static_cast<std::uint32_t>(k);
    const auto better = [&](std::uint32_t a, std::uint32_t b) {
        if (dice[a].value != dice[b].value) return high ? dice[a].value > dice[b].value : dice[a].value < dice[b].value;
        return a < b;
    };
    if (keep < n)
        std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(keep), order.end(), better);
    for (std::size_t k = keep; k < n; ++k) dice[order[k]].dropped = true;
}

}  // namespace

std::int64_t roll_term(const term &t, const source &draw, std::vector<die> &dice, std::vector<std::uint32_t> &order) {
    const std::size_t begin = dice.size();
    int extra_left = t.explode != explode_kind::none ? max_extra : 0;
    const auto explodes = [&](std::int64_t v) { return extra_left > 0 && t.explode_on.meets(v); };
    const bool plain = t.explode == explode_kind::none && t.reroll == reroll_kind::none && !t.has_floor &&
                       !t.has_ceiling && t.unique == reroll_kind::none;
    if (plain) {
        // The common case, a face a die, in a tight loop: a million dice
        // are rolled at the pace of the generator.
        dice.resize(begin + static_cast<std::size_t>(t.count));
        for (std::size_t k = begin; k < dice.size(); ++k)
            dice[k] = {uniform_face(draw, t.lo, t.hi), false, false, false};
    }
    const auto next_face = [&]() { return unique_face(t, draw, dice.data() + begin, dice.size() - begin); };
    for (int k = 0; k < (plain ? 0 : t.count); ++k) {
        rolled_face f = next_face();
        if (t.explode == explode_kind::compound) {
            // The extra rolls add into the same die.
            std::int64_t sum = f.value;
            bool exploded = false;
            const bool rerolled = f.rerolled;
            while (explodes(f.value)) {
                --extra_left;
                exploded = true;
                f = next_face();
                sum += f.value;
            }
            dice.push_back({t.bounded(sum), false, exploded, rerolled});
            continue;
        }
        dice.push_back({t.bounded(f.value), false, false, f.rerolled});
        while (explodes(f.value)) {
            dice.back().exploded = true;
            --extra_left;
            f = next_face();
            // A penetrating explosion's extra roll counts one less.
            dice.push_back(
                {t.bounded(t.explode == explode_kind::penetrate ? f.value - 1 : f.value), false, false, f.rerolled});
        }
    }
    die *mine = dice.data() + begin;
    const std::size_t n = dice.size() - begin;
    select_dice(t, mine, n, order);
    std::int64_t value = 0;
    for (std::size_t k = 0; k < n; ++k)
        if (!mine[k].dropped) value += t.counted(mine[k].value);
    // The marks and the order shown change nothing in the value.
    if (t.has_critical_success || t.has_critical_failure)
        for (std::size_t k = 0; k < n; ++k)
            mine[k].critical = t.has_critical_success && t.critical_success.meets(mine[k].value)   ? 1
                               : t.has_critical_failure && t.critical_failure.meets(mine[k].value) ? -1
                                                                                                   : 0;
    if (t.sort != sort_kind::none)
        std::stable_sort(mine, mine + n, [&](const die &a, const die &b) {
            return t.sort == sort_kind::ascending ? a.value < b.value : a.value > b.value;
        });
    return value;
}

namespace {

void append_number(std::string &out, std::int64_t v) {
    // Most faces are one digit (d4 to d10, and half of a d20): one byte
    // pushed costs a fraction of a general conversion and append, and a
    // million dice are a million numbers.
    if (v >= 0 && v < 10) {
        out.push_back(static_cast<char>('0' + v));
        return;
    }
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, ec == std::errc{} ? end : buf);
}

void append_die(std::string &out, const term &t, const die &d) {
    if (d.dropped) out += '(';
    // A Fudge die shows its sign; a compounded or held one past -1..1 its
    // value, signed.
    if (t.fudge && d.value >= -1 && d.value <= 1) {
        out += d.value > 0 ? '+' : d.value < 0 ? '-' : '0';
    } else {
        if (t.fudge && d.value > 0) out += '+';
        append_number(out, d.value);
    }
    if (d.exploded) out += '!';
    if (d.critical > 0) out += '*';
    if (d.critical < 0) out += '_';
    if (d.dropped) out += ')';
}

// A sub-total: a whole number, or N/D inside a rounding function.
void append_fraction(std::string &out, const fraction &v) {
    append_number(out, static_cast<std::int64_t>(v.num));
    if (v.den != 1) {
        out += '/';
        append_number(out, static_cast<std::int64_t>(v.den));
    }
}

void append_tail(const formula &f, std::int64_t total, std::string &out, std::string_view succes_word) {
    out += " = ";
    append_number(out, total);
    if (f.pool) out += succes_word;
}

}  // namespace

const char *message(fault f) noexcept {
    const auto k = static_cast<std::size_t>(f);
    return k < texts::faults.size() ? texts::faults[k].data() : texts::unknown_fault.data();
}

outcome parse(std::string_view text, formula &f) { return parser{text, f}.run(); }

source unit_source() noexcept {
    unit_generator &g = generator();
    if (!g.seeded) {
        g.engine.seed(entropy_seed());
        g.seeded = true;
    }
    return source{g.engine};
}

void seed_generator(std::uint64_t seed) noexcept {
    unit_generator &g = generator();
    g.engine.seed(seed);
    g.seeded = true;
}

namespace {

// The tree worked out from the terms' values.  Every partial result lies
// within the bounds checked by the parser, and no divisor can be zero.  A
// formula with fractions is worked out in fractions (whole numbers outside
// the rounding functions, as every operator there keeps them so).
template <class V>
std::int64_t evaluate(const formula &f, roll_result &r, std::vector<V> &scratch) {
    r.item_values.assign(f.items.size(), fraction{});
    r.item_dropped.assign(f.items.size(), 0);
    fold(
        f, scratch, [&](std::size_t k) { return V(r.values[k]); },
        [](const node &n, const V &a, const V &b) {
            if constexpr (std::is_same_v<V, fraction>) {
                // Outside floor( ), ceil( ) and round( ), a division of
                // whole numbers rounds as it does everywhere.
                if (!n.exact && (n.kind == node_kind::divide_down || n.kind == node_kind::divide_up))
                    return V(apply(n.kind, a.floor(), b.floor()));
            }
            return apply(n.kind, a, b);
        },
        [&](const node &n, const V *const *values) {
            const auto first = static_cast<std::size_t>(n.first_item);
            for (int i = 0; i < n.item_count; ++i) r.item_values[first + static_cast<std::size_t>(i)] = *values[i];
            return gather(n, values, r.item_dropped.data() + first);
        });
    if constexpr (std::is_same_v<V, fraction>)
        return scratch.back().floor();
    else
        return scratch.back();
}

}  // namespace

void roll(const formula &f, const source &draw, roll_result &r) {
    r.dice.clear();
    r.first.clear();
    r.values.clear();
    for (const term &t : f.terms) {
        r.first.push_back(static_cast<std::uint32_t>(r.dice.size()));
        r.values.push_back(t.is_dice ? roll_term(t, draw, r.dice, r.order) : t.constant);
    }
    r.first.push_back(static_cast<std::uint32_t>(r.dice.size()));
    r.total = f.exact ? evaluate(f, r, r.exact_values) : evaluate(f, r, r.node_values);
}

namespace {

// DETAILS of a line: the tree as written, each term by its dice.
void append_node(const formula &f, const roll_result &r, int index, std::string &out) {
    const node &n = f.nodes[static_cast<std::size_t>(index)];
    switch (n.kind) {
    case node_kind::term: {
        const auto k = static_cast<std::size_t>(n.a);
        const term &t = f.terms[k];
        if (!t.is_dice) {
            append_number(out, t.constant);
            return;
        }
        const std::uint32_t begin = r.first[k];
        const std::uint32_t end = r.first[k + 1];
        const bool brackets = f.terms.size() > 1 && end - begin > 1;
        if (brackets) out += '[';
        for (std::uint32_t d = begin; d < end; ++d) {
            if (d > begin) out += ' ';
            append_die(out, t, r.dice[d]);
        }
        if (brackets) out += ']';
        return;
    }
    case node_kind::negate:
        out += '-';
        append_node(f, r, n.a, out);
        return;
    case node_kind::group:
        out += '(';
        append_node(f, r, n.a, out);
        out += ')';
        return;
    case node_kind::absolute:
    case node_kind::round_down:
    case node_kind::round_up:
    case node_kind::round_near:
    case node_kind::smaller:
    case node_kind::larger:
        out += n.kind == node_kind::absolute     ? "abs("
               : n.kind == node_kind::round_down ? "floor("
               : n.kind == node_kind::round_up   ? "ceil("
               : n.kind == node_kind::round_near ? "round("
               : n.kind == node_kind::smaller    ? "min("
                                                 : "max(";
        append_node(f, r, n.a, out);
        if (n.b >= 0) {
            out += ", ";
            append_node(f, r, n.b, out);
        }
        out += ')';
        return;
    case node_kind::dice_group:
        // Each sub-formula with its sub-total, those left out in
        // parentheses.
        out += '{';
        for (int i = 0; i < n.item_count; ++i) {
            const auto k = static_cast<std::size_t>(n.first_item + i);
            if (i > 0) out += ", ";
            const bool dropped = k < r.item_dropped.size() && r.item_dropped[k] != 0;
            if (dropped) out += '(';
            append_node(f, r, f.items[k], out);
            out += " = ";
            if (k < r.item_values.size()) append_fraction(out, r.item_values[k]);
            if (dropped) out += ')';
        }
        out += '}';
        return;
    default: break;
    }
    append_node(f, r, n.a, out);
    switch (n.kind) {
    case node_kind::add: out += " + "; break;
    case node_kind::subtract: out += " - "; break;
    case node_kind::multiply: out += " * "; break;
    case node_kind::divide_down: out += " / "; break;
    case node_kind::power: out += " ^ "; break;
    case node_kind::remainder: out += " % "; break;
    default: out += " /^ "; break;
    }
    append_node(f, r, n.b, out);
}

}  // namespace

void append_name(const formula &f, std::string &out) {
    out.append(f.text);
    if (!f.label.empty()) {
        out += " # ";
        out.append(f.label);
    }
}

void format_line(const formula &f, const roll_result &r, std::string &out, std::string_view succes_word) {
    append_name(f, out);
    out += " : ";
    append_node(f, r, static_cast<int>(f.nodes.size() - 1), out);
    append_tail(f, r.total, out, succes_word);
}

void append_total(std::int64_t total, std::string &out) { append_number(out, total); }

void append_json_string(std::string &out, std::string_view text) {
    out += '"';
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    out += '"';
}

void open_json(const formula &f, std::string &out) {
    out += "{\"formule\": ";
    append_json_string(out, f.text);
    out += ", \"libelle\": ";
    append_json_string(out, f.label);
}

void format_json(const formula &f, const roll_result &r, std::string &out) {
    open_json(f, out);
    out += ", \"total\": ";
    append_number(out, r.total);
    out += f.pool ? ", \"succes\": true" : ", \"succes\": false";
    out += ", \"des\": [";
    bool first = true;
    int dice_term = 0;
    for (std::size_t k = 0; k < f.terms.size(); ++k) {
        if (!f.terms[k].is_dice) continue;
        ++dice_term;
        for (std::uint32_t d = r.first[k]; d < r.first[k + 1]; ++d) {
            const die &x = r.dice[d];
            out += first ? "{\"terme\": " : ", {\"terme\": ";
            first = false;
            append_number(out, dice_term);
            out += ", \"valeur\": ";
            append_number(out, x.value);
            out += x.dropped ? ", \"etat\": \"ecarte\"" : ", \"etat\": \"garde\"";
            out += x.exploded ? ", \"explose\": true" : ", \"explose\": false";
            out += x.rerolled ? ", \"relance\": true" : ", \"relance\": false";
            // Only where the formula marks critical dice, so that the
            // objects of every other formula stay as they were.
            if (f.critical)
                out += x.critical > 0   ? ", \"critique\": \"reussite\""
                       : x.critical < 0 ? ", \"critique\": \"echec\""
                                        : ", \"critique\": null";
            out += '}';
        }
    }
    out += ']';
    if (!f.items.empty()) {
        // Each group's sub-totals, in the order written, and whether kept.
        out += ", \"groupes\": [";
        bool first_group = true;
        for (const node &n : f.nodes) {
            if (n.kind != node_kind::dice_group) continue;
            out += first_group ? "[" : ", [";
            first_group = false;
            for (int i = 0; i < n.item_count; ++i) {
                const auto k = static_cast<std::size_t>(n.first_item + i);
                out += i == 0 ? "{\"valeur\": " : ", {\"valeur\": ";
                if (r.item_values[k].den == 1) {
                    append_number(out, static_cast<std::int64_t>(r.item_values[k].num));
                } else {
                    out += '"';
                    append_fraction(out, r.item_values[k]);
                    out += '"';
                }
                out += r.item_dropped[k] != 0 ? ", \"etat\": \"ecarte\"}" : ", \"etat\": \"garde\"}";
            }
            out += ']';
        }
        out += ']';
    }
    out += '}';
}

void format_short_line(const formula &f, std::int64_t total, std::string &out, std::string_view succes_word) {
    append_name(f, out);
    out += " : ...";
    append_tail(f, total, out, succes_word);
}

}  // namespace toolkit::detail::dice
