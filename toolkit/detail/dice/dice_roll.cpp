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

enum class combine_result { ok, overflow, zero_divisor };

combine_result combine(node_kind op, const interval &a, const interval &b, interval &out) {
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
        break;
    }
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
    const bool can_explode = t.explode != explode_kind::none && !meets_none(t.explode_on, low, t.hi);
    const bool new_dice = can_explode && t.explode != explode_kind::compound;
    const std::int64_t extra = new_dice ? max_extra : 0;
    const std::int64_t t_min = n;
    const std::int64_t t_max = n + extra;
    const auto kept = [&](std::int64_t rolled) -> std::int64_t { return t.kept(static_cast<int>(rolled)).count; };
    // The values one die can take, before minN and maxN.
    std::int64_t da = low;
    std::int64_t db = t.hi;
    if (can_explode && t.explode == explode_kind::penetrate) da = low - 1;  // an extra roll counts one less
    if (can_explode && t.explode == explode_kind::compound) {
        // Up to max_extra exploding faces added to the last one.
        std::int64_t ea = t.hi;
        std::int64_t eb = low;
        for (std::int64_t v = low; v <= t.hi; ++v)
            if (t.explode_on.meets(v)) {
                ea = std::min(ea, v);
                eb = std::max(eb, v);
            }
        da = low + max_extra * std::min<std::int64_t>(0, ea);
        db = t.hi + max_extra * std::max<std::int64_t>(0, eb);
    }
    da = t.bounded(da);
    db = t.bounded(db);
    if (t.pool) {
        // Each kept die adds -1, 0 or 1.
        const bool fail_all = t.has_failures && db <= t.failure_at;
        const bool fail_none = !t.has_failures || da > t.failure_at;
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
        const std::int64_t first_hi = t.bounded(t.hi);
        const std::int64_t extra_lo = std::min<std::int64_t>(0, t.bounded(low - 1));
        const std::int64_t extra_hi = std::max<std::int64_t>(0, t.bounded(t.hi - 1));
        std::int64_t extras_lo = 0;
        std::int64_t extras_hi = 0;
        if (__builtin_mul_overflow(std::int64_t{max_extra}, extra_lo, &extras_lo) ||
            __builtin_mul_overflow(std::int64_t{max_extra}, extra_hi, &extras_hi) ||
            __builtin_mul_overflow(n, first_lo, &lo_sum) || __builtin_add_overflow(lo_sum, extras_lo, &lo_sum) ||
            __builtin_mul_overflow(n, first_hi, &hi_sum) || __builtin_add_overflow(hi_sum, extras_hi, &hi_sum))
            return false;
    }
    t.min = lo_sum;
    t.max = hi_sum;
    return true;
}

// The same signs in several places.
constexpr sign explosions[] = {sign::explode, sign::compound, sign::penetrate};
constexpr sign comparisons[] = {sign::at_least, sign::above, sign::at_most, sign::below, sign::equal};
constexpr sign modifiers[] = {sign::explode,     sign::compound,  sign::penetrate, sign::reroll,
                              sign::reroll_once, sign::keep_high, sign::keep_low,  sign::drop_low,
                              sign::drop_high,   sign::floor,     sign::ceiling,   sign::at_least,
                              sign::above,       sign::at_most,   sign::below,     sign::equal};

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

    // A new node over a and b (b < 0 for one operand), with its bounds;
    // -1 after a fault.
    int add_node(node_kind kind, int a, int b, std::size_t op_at) {
        node n;
        n.kind = kind;
        n.a = a;
        n.b = b;
        n.position = static_cast<int>(op_at);
        const node &x = f_.nodes[static_cast<std::size_t>(a)];
        if (kind == node_kind::group) {
            n.min = x.min;
            n.max = x.max;
        } else if (kind == node_kind::negate) {
            if (x.min == std::numeric_limits<std::int64_t>::min()) {
                fail(fault::depassement, op_at);
                return -1;
            }
            n.min = -x.max;
            n.max = -x.min;
        } else {
            const node &y = f_.nodes[static_cast<std::size_t>(b)];
            interval r{};
            switch (combine(kind, {x.min, x.max}, {y.min, y.max}, r)) {
            case combine_result::ok: break;
            case combine_result::overflow: fail(fault::depassement, op_at); return -1;
            case combine_result::zero_divisor: fail(fault::division, op_at); return -1;
            }
            n.min = r.lo;
            n.max = r.hi;
        }
        f_.nodes.push_back(n);
        return static_cast<int>(f_.nodes.size() - 1);
    }

    // expr := product { sep product }
    int parse_expr() {
        int left = parse_product();
        while (left >= 0) {
            const std::size_t after = i_;
            skip_blanks();
            if (at_end() || peek() == ')' || matches(sign::label)) {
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

    // product := unary { ('*' | '/' | '/^') unary }
    int parse_product() {
        int left = parse_unary();
        while (left >= 0) {
            const std::size_t after = i_;
            skip_blanks();
            const sign ops[] = {sign::multiply, sign::divide_down, sign::divide_up};
            const found op = match(ops);
            if (op.length == 0) {
                i_ = after;
                return left;
            }
            const std::size_t op_at = i_ + 1;
            i_ += op.length;
            skip_blanks();
            const int right = parse_unary();
            if (right < 0) return -1;
            const node_kind kind = op.what == sign::multiply      ? node_kind::multiply
                                   : op.what == sign::divide_down ? node_kind::divide_down
                                                                  : node_kind::divide_up;
            left = add_node(kind, left, right, op_at);
        }
        return left;
    }

    // unary := '-' unary | primary
    int parse_unary() {
        if (matches(sign::subtract)) {
            const std::size_t op_at = i_ + 1;
            ++i_;
            skip_blanks();
            const int x = parse_unary();
            return x < 0 ? -1 : add_node(node_kind::negate, x, -1, op_at);
        }
        return parse_primary();
    }

    // primary := '(' expr ')' | number | dice
    int parse_primary() {
        if (at_end()) {
            fail(fault::nombre_attendu, i_ + 1);
            return -1;
        }
        if (matches(sign::open)) {
            const std::size_t open_at = i_ + 1;
            ++i_;
            skip_blanks();
            const int inner = parse_expr();
            if (inner < 0) return -1;
            skip_blanks();
            if (!matches(sign::close)) {
                fail(fault::parenthese, i_ + 1);
                return -1;
            }
            ++i_;
            return add_node(node_kind::group, inner, -1, open_at);
        }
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
                std::int64_t v = 0;
                if (!modifier_number(v)) return false;
                if (t.reroll != reroll_kind::none) return refuse(fault::modificateur_repete, at + 1);
                const bool once = m.what == sign::reroll_once;
                // Rolling again while every face meets the condition would
                // never end; once, it is merely a second roll.
                if (!once && v >= t.hi) return refuse(fault::relance, at + 1);
                t.reroll = once ? reroll_kind::once : reroll_kind::always;
                t.reroll_at = v;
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
                    if (!modifier_number(t.failure_at)) return false;
                }
                break;
            }
        }
        // An explosion on every face the die can show would never end.
        if (t.explode != explode_kind::none && meets_all(t.explode_on, t.low(), t.hi))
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
rolled_face face(const term &t, const source &draw) {
    const std::int64_t v = uniform_face(draw, t.lo, t.hi);
    switch (t.reroll) {
    case reroll_kind::none: return {v, false};
    case reroll_kind::always:
        if (v > t.reroll_at) return {v, false};
        return {uniform_face(draw, t.low(), t.hi), true};
    case reroll_kind::once:
        if (v > t.reroll_at) return {v, false};
        return {uniform_face(draw, t.lo, t.hi), true};
    }
    return {v, false};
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
    const bool plain =
        t.explode == explode_kind::none && t.reroll == reroll_kind::none && !t.has_floor && !t.has_ceiling;
    if (plain) {
        // The common case, a face a die, in a tight loop: a million dice
        // are rolled at the pace of the generator.
        dice.resize(begin + static_cast<std::size_t>(t.count));
        for (std::size_t k = begin; k < dice.size(); ++k)
            dice[k] = {uniform_face(draw, t.lo, t.hi), false, false, false};
    }
    for (int k = 0; k < (plain ? 0 : t.count); ++k) {
        rolled_face f = face(t, draw);
        if (t.explode == explode_kind::compound) {
            // The extra rolls add into the same die.
            std::int64_t sum = f.value;
            bool exploded = false;
            const bool rerolled = f.rerolled;
            while (explodes(f.value)) {
                --extra_left;
                exploded = true;
                f = face(t, draw);
                sum += f.value;
            }
            dice.push_back({t.bounded(sum), false, exploded, rerolled});
            continue;
        }
        dice.push_back({t.bounded(f.value), false, false, f.rerolled});
        while (explodes(f.value)) {
            dice.back().exploded = true;
            --extra_left;
            f = face(t, draw);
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
    if (d.dropped) out += ')';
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

std::int64_t evaluate(const formula &f, std::span<const std::int64_t> term_values, std::vector<std::int64_t> &scratch) {
    // Every partial result lies within the bounds checked by the parser,
    // and no divisor can be zero.
    fold(
        f, scratch, [&](std::size_t k) { return term_values[k]; },
        [](const node &n, std::int64_t a, std::int64_t b) { return apply(n.kind, a, b); });
    return scratch.back();
}

void roll(const formula &f, const source &draw, roll_result &r) {
    r.dice.clear();
    r.first.clear();
    r.values.clear();
    for (const term &t : f.terms) {
        r.first.push_back(static_cast<std::uint32_t>(r.dice.size()));
        r.values.push_back(t.is_dice ? roll_term(t, draw, r.dice, r.order) : t.constant);
    }
    r.first.push_back(static_cast<std::uint32_t>(r.dice.size()));
    r.total = evaluate(f, r.values, r.node_values);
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
    default: break;
    }
    append_node(f, r, n.a, out);
    switch (n.kind) {
    case node_kind::add: out += " + "; break;
    case node_kind::subtract: out += " - "; break;
    case node_kind::multiply: out += " * "; break;
    case node_kind::divide_down: out += " / "; break;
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
            out += x.rerolled ? ", \"relance\": true}" : ", \"relance\": false}";
        }
    }
    out += "]}";
}

void format_short_line(const formula &f, std::int64_t total, std::string &out, std::string_view succes_word) {
    append_name(f, out);
    out += " : ...";
    append_tail(f, total, out, succes_word);
}

}  // namespace toolkit::detail::dice
