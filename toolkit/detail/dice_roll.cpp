// SPDX-License-Identifier: MIT
// The dice unit's internal pieces: the parser, the roller and the line
// formatter.  toolkit/dice.cpp puts the public functions on top of them,
// and the statistics (dice_stats.cpp) use the roller, so nothing here may
// call either.
//
// Formulas such as 3d6+2, 4d6kh3, 2d20kl1, 10d10>=8 or 6x4d6kh3,
// parsed, rolled and written out as one line per repetition.
//
// The grammar is written at the top of detail/dice.hpp.  The parser runs
// once per formula and leaves a flat list of terms, each with the operator
// in front of it and the bounds of its value; the roller then draws the
// dice of each term from a face_stream (several faces per generator value,
// the incomplete end of the generator's 0..2147483647 range drawn again,
// so each face is equally likely) and evaluates '*' before '+' and '-'.
//
// Positions given back for a fault are 1-based byte offsets into the text
// the caller passed: the first character that cannot belong to a sound
// formula, or the start of the number or modifier that breaks a limit.

#include "toolkit.h"
#include "detail/dice.hpp"
#include "detail/platform.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace toolkit::detail::dice {

namespace {

// The French texts of the faults, in the order of enum fault, stored in
// Latin-1.  (A hex escape swallows every hex digit after it, hence the
// literals split after each one.)
constexpr std::array<const char *, 15> messages = {
    "aucune erreur",
    "formule vide",
    "caract\xe8" "re inattendu",
    "nombre attendu",
    "nombre de faces, % ou F attendu apr\xe8" "s d",
    "nombre trop grand",
    "nombre de d\xe9" "s hors limites (1 \xe0 1000)",
    "nombre de faces hors limites (2 \xe0 1000000)",
    "nombre de r\xe9p\xe9titions hors limites (1 \xe0 1000)",
    "plus de d\xe9" "s gard\xe9" "s ou \xe9" "cart\xe9" "s que de d\xe9" "s lanc\xe9" "s",
    "relance sans fin : toutes les faces la d\xe9" "clenchent",
    "modificateur d\xe9" "j\xe0 donn\xe9 pour ce terme",
    "r\xe9sultat hors limites (64 bits)",
    "tampon trop petit pour le r\xe9sultat",
    "\xe9" "criture impossible",
};
static_assert(messages.size() == static_cast<std::size_t>(fault::ecriture) + 1);

constexpr std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Range of a value.  The operators combine ranges with overflow checks: a
// result that could leave 64 bits is refused, never wrapped.
struct interval {
    std::int64_t lo;
    std::int64_t hi;
};

bool combine(char op, const interval &a, const interval &b, interval &out) {
    // Into a fresh result first: out may be a or b, and the overflow
    // builtins must never write where they still read.
    interval r{};
    switch (op) {
    case '+':
        if (__builtin_add_overflow(a.lo, b.lo, &r.lo) || __builtin_add_overflow(a.hi, b.hi, &r.hi)) return false;
        break;
    case '-':
        if (__builtin_sub_overflow(a.lo, b.hi, &r.lo) || __builtin_sub_overflow(a.hi, b.lo, &r.hi)) return false;
        break;
    default: {
        // '*': the terms are independent, so every corner is a result.
        std::int64_t c[4];
        if (__builtin_mul_overflow(a.lo, b.lo, &c[0]) || __builtin_mul_overflow(a.lo, b.hi, &c[1]) ||
            __builtin_mul_overflow(a.hi, b.lo, &c[2]) || __builtin_mul_overflow(a.hi, b.hi, &c[3]))
            return false;
        r = {*std::min_element(c, c + 4), *std::max_element(c, c + 4)};
        break;
    }
    }
    out = r;
    return true;
}

// Bounds of a dice term.  T dice are rolled: the count, plus up to
// max_extra when the term explodes (always that many when every face it
// can show is its maximum).  The kept count follows from T.
void dice_bounds(term &t) {
    const std::int64_t n = t.count;
    const std::int64_t extra = t.explode ? max_extra : 0;
    const std::int64_t low = t.reroll == reroll_kind::always ? std::max<std::int64_t>(t.lo, t.reroll_at + 1) : t.lo;
    const std::int64_t t_min = (t.explode && low == t.hi) ? n + extra : n;
    const std::int64_t t_max = n + extra;
    const auto kept = [&](std::int64_t rolled) -> std::int64_t {
        switch (t.select) {
        case select_kind::none: return rolled;
        case select_kind::keep_high:
        case select_kind::keep_low: return t.select_n;
        case select_kind::drop_low:
        case select_kind::drop_high: return rolled - t.select_n;
        }
        return rolled;
    };
    if (t.pool) {
        if (t.pool_at > t.hi) {
            t.min = t.max = 0;
        } else if (t.pool_at <= low) {
            t.min = kept(t_min);
            t.max = kept(t_max);
        } else {
            t.min = 0;
            t.max = kept(t_max);
        }
        return;
    }
    t.max = kept(t_max) * t.hi;
    if (low >= 0) {
        t.min = kept(t_min) * low;
        return;
    }
    // Fudge dice showing -1 (the only faces below zero).  At most `count`
    // dice show -1: an explosion needs a +1.  Dropping the highest is the
    // one case where explosions help the low end: each one adds a die, so
    // fewer of the -1 dice are dropped.
    std::int64_t minus = n;
    switch (t.select) {
    case select_kind::none: minus = n; break;
    case select_kind::keep_high:
    case select_kind::keep_low: minus = t.select_n; break;
    case select_kind::drop_low: minus = n - t.select_n; break;
    case select_kind::drop_high: minus = n - t.select_n + std::min<std::int64_t>(t.select_n, extra); break;
    }
    t.min = -minus;
}

class parser {
public:
    parser(std::string_view text, formula &f) : s_(text), f_(f) {}

    outcome run() {
        f_ = formula{};
        skip_blanks();
        if (at_end()) return fail(fault::vide, i_ + 1);
        if (const outcome o = parse_repeat(); o.error != fault::none) return o;
        if (const outcome o = parse_expr(); o.error != fault::none) return o;
        const std::size_t body_end = i_;
        skip_blanks();
        if (!at_end()) return fail(fault::caractere, i_ + 1);
        f_.text = s_.substr(body_start_, body_end - body_start_);
        return bounds();
    }

private:
    std::string_view s_;
    formula &f_;
    std::size_t i_ = 0;
    std::size_t body_start_ = 0;

    static outcome fail(fault e, std::size_t position) { return {e, static_cast<int>(position)}; }
    bool at_end() const { return i_ >= s_.size(); }
    char peek() const { return at_end() ? '\0' : s_[i_]; }
    void skip_blanks() {
        while (!at_end() && is_blank(s_[i_])) ++i_;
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
            if (v > (limit - d) / 10) big = true;
            else v = v * 10 + d;
            ++i_;
        }
        return {v, big};
    }

    // "Kx" in front: only a run of digits directly followed by x or X.
    outcome parse_repeat() {
        std::size_t j = i_;
        while (j < s_.size() && is_digit(s_[j])) ++j;
        if (j > i_ && j < s_.size() && lower(s_[j]) == 'x') {
            const std::size_t start = i_;
            const number n = read_number();
            if (n.too_large || n.value < 1 || n.value > static_cast<std::uint64_t>(max_repeat))
                return fail(fault::repetitions, start + 1);
            f_.repeat = static_cast<int>(n.value);
            ++i_;  // the x
            skip_blanks();
        }
        body_start_ = i_;
        return {};
    }

    outcome parse_expr() {
        char op = '+';
        std::size_t op_at = 0;
        for (;;) {
            if (at_end()) return fail(fault::nombre_attendu, i_ + 1);
            if (const outcome o = parse_operand(op, op_at); o.error != fault::none) return o;
            const std::size_t after = i_;
            skip_blanks();
            if (at_end()) {
                i_ = after;
                return {};
            }
            const char c = s_[i_];
            if (c == '+' || c == '-' || c == '*') {
                op = c;
                op_at = i_ + 1;
                ++i_;
                skip_blanks();
            } else if (i_ > after && (is_digit(c) || lower(c) == 'd')) {
                op = '+';  // blanks between two terms add them
                op_at = after + 1;
            } else {
                return fail(fault::caractere, i_ + 1);
            }
        }
    }

    outcome parse_operand(char op, std::size_t op_at) {
        term t;
        t.op = op;
        t.op_position = static_cast<int>(op_at);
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
        } else if (lower(peek()) != 'd') {
            return fail(fault::caractere, i_ + 1);
        }
        if (lower(peek()) != 'd') {
            // A constant.
            if (count_too_large) return fail(fault::nombre_trop_grand, start + 1);
            t.constant = static_cast<std::int64_t>(count);
            t.min = t.max = t.constant;
            f_.terms.push_back(t);
            return {};
        }
        if (has_count && (count_too_large || count < 1 || count > static_cast<std::uint64_t>(max_dice)))
            return fail(fault::nombre_de_des, start + 1);
        t.is_dice = true;
        t.count = static_cast<int>(count);
        ++i_;  // the d
        if (const outcome o = parse_faces(t); o.error != fault::none) return o;
        if (const outcome o = parse_modifiers(t); o.error != fault::none) return o;
        dice_bounds(t);
        if (t.pool) f_.pool = true;
        f_.terms.push_back(t);
        return {};
    }

    outcome parse_faces(term &t) {
        const char c = peek();
        if (c == '%') {
            ++i_;
            t.lo = 1;
            t.hi = 100;
        } else if (lower(c) == 'f') {
            ++i_;
            t.fudge = true;
            t.lo = -1;
            t.hi = 1;
        } else if (is_digit(c)) {
            const std::size_t start = i_;
            const number n = read_number();
            if (n.too_large || n.value < static_cast<std::uint64_t>(min_faces) ||
                n.value > static_cast<std::uint64_t>(max_faces))
                return fail(fault::nombre_de_faces, start + 1);
            t.lo = 1;
            t.hi = static_cast<int>(n.value);
        } else {
            return fail(fault::faces_attendues, i_ + 1);
        }
        return {};
    }

    // The number a modifier needs, right after its letters.
    outcome modifier_number(std::int64_t &value) {
        if (!is_digit(peek())) return fail(fault::nombre_attendu, i_ + 1);
        const std::size_t start = i_;
        const number n = read_number();
        if (n.too_large) return fail(fault::nombre_trop_grand, start + 1);
        value = static_cast<std::int64_t>(n.value);
        return {};
    }

    outcome parse_modifiers(term &t) {
        for (;;) {
            const std::size_t at = i_;
            const char c = lower(peek());
            if (c == '!') {
                if (t.explode) return fail(fault::modificateur_repete, at + 1);
                t.explode = true;
                ++i_;
            } else if (c == 'r') {
                ++i_;
                const bool once = lower(peek()) == 'o';
                if (once) ++i_;
                std::int64_t v = 0;
                if (const outcome o = modifier_number(v); o.error != fault::none) return o;
                if (t.reroll != reroll_kind::none) return fail(fault::modificateur_repete, at + 1);
                // Rolling again while every face meets the condition would
                // never end; once, it is merely a second roll.
                if (!once && v >= t.hi) return fail(fault::relance, at + 1);
                t.reroll = once ? reroll_kind::once : reroll_kind::always;
                t.reroll_at = v;
            } else if (c == 'k' || c == 'd' || c == 's') {
                ++i_;
                select_kind kind = c == 'k' ? select_kind::keep_high : select_kind::drop_low;
                if (c != 's') {
                    const char side = lower(peek());
                    if (side == 'h') {
                        kind = c == 'k' ? select_kind::keep_high : select_kind::drop_high;
                        ++i_;
                    } else if (side == 'l') {
                        kind = c == 'k' ? select_kind::keep_low : select_kind::drop_low;
                        ++i_;
                    }
                }
                std::int64_t v = 0;
                if (const outcome o = modifier_number(v); o.error != fault::none) return o;
                if (t.select != select_kind::none) return fail(fault::modificateur_repete, at + 1);
                if (v > t.count) return fail(fault::garde, at + 1);
                t.select = kind;
                t.select_n = static_cast<int>(v);
            } else if (c == '>') {
                ++i_;
                const bool or_equal = peek() == '=';
                if (or_equal) ++i_;
                std::int64_t v = 0;
                if (const outcome o = modifier_number(v); o.error != fault::none) return o;
                t.pool = true;
                // "> T" is "at or above T + 1"; T is at most int64_max, and
                // no face comes near it, so the count is 0 either way.
                t.pool_at = or_equal || v == int64_max ? v : v + 1;
                return {};  // the count closes the term
            } else {
                return {};
            }
        }
    }

    // Bounds of the whole result, '*' before '+' and '-', left to right;
    // the first operator whose result could leave 64 bits is the fault.
    outcome bounds() {
        interval total{0, 0};
        interval group{0, 0};
        char group_op = '+';
        std::size_t group_op_at = 0;
        bool first = true;
        for (const term &t : f_.terms) {
            const interval v{t.min, t.max};
            const auto at = static_cast<std::size_t>(t.op_position);
            if (first) {
                group = v;
                first = false;
            } else if (t.op == '*') {
                if (!combine('*', group, v, group)) return fail(fault::depassement, at);
            } else {
                if (!combine(group_op, total, group, total)) return fail(fault::depassement, group_op_at);
                group = v;
                group_op = t.op;
                group_op_at = at;
            }
        }
        if (!combine(group_op, total, group, total)) return fail(fault::depassement, group_op_at);
        f_.min = total.lo;
        f_.max = total.hi;
        return {};
    }
};

int platform_next(void *) { return toolkit::detail::platform_rand(); }

// One die under the term's reroll rule, from the term's stream of faces
// (lo..hi, or the faces above the bound for "rN").
int face(const term &t, face_stream &faces) {
    switch (t.reroll) {
    case reroll_kind::none:
    case reroll_kind::always: return faces.next();
    case reroll_kind::once: {
        const int v = faces.next();
        return v <= t.reroll_at ? faces.next() : v;
    }
    }
    return t.lo;
}

// Marks the dice that keep or drop leaves out.  Among equal values the die
// rolled first is kept.
void select_dice(const term &t, die *dice, std::size_t n, std::vector<std::uint32_t> &order) {
    std::size_t keep = n;
    bool high = true;
    switch (t.select) {
    case select_kind::none: return;
    case select_kind::keep_high: keep = std::min<std::size_t>(t.select_n, n); break;
    case select_kind::keep_low: keep = std::min<std::size_t>(t.select_n, n); high = false; break;
    case select_kind::drop_low: keep = n - std::min<std::size_t>(t.select_n, n); break;
    case select_kind::drop_high: keep = n - std::min<std::size_t>(t.select_n, n); high = false; break;
    }
    order.resize(n);
    for (std::size_t k = 0; k < n; ++k) order[k] = static_cast<std::uint32_t>(k);
    const auto better = [&](std::uint32_t a, std::uint32_t b) {
        if (dice[a].value != dice[b].value) return high ? dice[a].value > dice[b].value : dice[a].value < dice[b].value;
        return a < b;
    };
    if (keep < n) std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(keep), order.end(), better);
    for (std::size_t k = keep; k < n; ++k) dice[order[k]].dropped = true;
}

}  // namespace

std::int64_t roll_term(const term &t, const source &draw, std::vector<die> &dice, std::vector<std::uint32_t> &order) {
    const std::size_t begin = dice.size();
    // Rolling again until the die shows more than the bound is the same law
    // as one roll among the faces above it, and always ends.
    const int low = t.reroll == reroll_kind::always ? static_cast<int>(std::max<std::int64_t>(t.lo, t.reroll_at + 1)) : t.lo;
    face_stream faces{draw, low, t.hi};
    int extra_left = t.explode ? max_extra : 0;
    for (int k = 0; k < t.count; ++k) {
        int v = face(t, faces);
        dice.push_back({v, false, false});
        while (t.explode && v == t.hi && extra_left > 0) {
            dice.back().exploded = true;
            --extra_left;
            v = face(t, faces);
            dice.push_back({v, false, false});
        }
    }
    die *mine = dice.data() + begin;
    const std::size_t n = dice.size() - begin;
    select_dice(t, mine, n, order);
    std::int64_t value = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (mine[k].dropped) continue;
        value += t.pool ? (mine[k].value >= t.pool_at ? 1 : 0) : mine[k].value;
    }
    return value;
}

namespace {

void append_number(std::string &out, std::int64_t v) {
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, ec == std::errc{} ? end : buf);
}

void append_die(std::string &out, const term &t, const die &d) {
    if (d.dropped) out += '(';
    if (t.fudge) out += d.value > 0 ? '+' : d.value < 0 ? '-' : '0';
    else append_number(out, d.value);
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
    return k < messages.size() ? messages[k] : "erreur inconnue";
}

outcome parse(std::string_view text, formula &f) { return parser{text, f}.run(); }

source platform_source() noexcept { return source{platform_next, nullptr}; }

face_stream::face_stream(const source &draw, int lo, int hi) noexcept
    : draw_(draw), lo_(lo), faces_(static_cast<std::uint32_t>(static_cast<std::int64_t>(hi) - lo + 1)) {
    // The generator gives 2^31 values.  For each k with M^k within them,
    // c * M^k values are usable and each gives k faces: keep the k with
    // the most faces per value drawn (the same choice on every platform:
    // integers only).
    constexpr std::uint64_t span = 2147483648u;
    if (faces_ == 1) return;  // one face ("1d6r5"): nothing to draw
    std::uint64_t best = 0;   // faces per 2^31 values drawn
    std::uint64_t power = faces_;
    for (int k = 1; power <= span; ++k, power *= faces_) {
        const std::uint64_t usable = span - span % power;
        if (usable * static_cast<std::uint64_t>(k) > best) {
            best = usable * static_cast<std::uint64_t>(k);
            per_value_ = k;
            limit_ = static_cast<std::uint32_t>(usable);
        }
    }
}

int face_stream::next() {
    if (faces_ == 1) return lo_;
    if (left_ == 0) {
        std::uint32_t r;
        do {
            r = static_cast<std::uint32_t>(draw_());
        } while (r >= limit_);
        pending_ = r;
        left_ = per_value_;
    }
    const std::uint32_t digit = pending_ % faces_;
    pending_ /= faces_;
    --left_;
    return static_cast<int>(lo_ + static_cast<std::int64_t>(digit));
}

void roll(const formula &f, const source &draw, roll_result &r) {
    r.dice.clear();
    r.first.clear();
    r.values.clear();
    std::int64_t total = 0;
    std::int64_t group = 0;
    char group_op = '+';
    bool first = true;
    for (const term &t : f.terms) {
        r.first.push_back(static_cast<std::uint32_t>(r.dice.size()));
        const std::int64_t v = t.is_dice ? roll_term(t, draw, r.dice, r.order) : t.constant;
        r.values.push_back(v);
        // Every partial result lies within bounds checked by the parser.
        if (first) {
            group = v;
            first = false;
        } else if (t.op == '*') {
            group *= v;
        } else {
            total = group_op == '-' ? total - group : total + group;
            group = v;
            group_op = t.op;
        }
    }
    r.first.push_back(static_cast<std::uint32_t>(r.dice.size()));
    r.total = group_op == '-' ? total - group : total + group;
}

void format_line(const formula &f, const roll_result &r, std::string &out, std::string_view succes_word) {
    out.append(f.text);
    out += " : ";
    const bool several = f.terms.size() > 1;
    for (std::size_t k = 0; k < f.terms.size(); ++k) {
        const term &t = f.terms[k];
        if (k > 0) {
            out += ' ';
            out += t.op;
            out += ' ';
        }
        if (!t.is_dice) {
            append_number(out, t.constant);
            continue;
        }
        const std::uint32_t begin = r.first[k];
        const std::uint32_t end = r.first[k + 1];
        const bool brackets = several && end - begin > 1;
        if (brackets) out += '[';
        for (std::uint32_t d = begin; d < end; ++d) {
            if (d > begin) out += ' ';
            append_die(out, t, r.dice[d]);
        }
        if (brackets) out += ']';
    }
    append_tail(f, r.total, out, succes_word);
}

void format_short_line(const formula &f, std::int64_t total, std::string &out, std::string_view succes_word) {
    out.append(f.text);
    out += " : ...";
    append_tail(f, total, out, succes_word);
}

}  // namespace toolkit::detail::dice

