// SPDX-License-Identifier: MIT
// The evaluator as it stood before it was made faster, frozen: the oracle
// that the tests and the fuzz target hold the evaluator to, bit for bit
// (values, codes and messages).  Do not change it to follow the evaluator:
// a result that ought to change needs a new decision, not a new oracle.
//
// It is the slot-table reduction with zeroed tables and numbers read by
// std::from_chars; only its reporting differs: it gives the code, the
// value and the Latin-1 message instead of printing them.
#pragma once

#include "toolkit.h"

#include <array>
#include <cassert>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

namespace calc_oracle {

struct outcome {
    code_calc code;
    float value;
    std::string message;  // Latin-1, as stored
};

namespace detail {

constexpr int max_chars = 254;
constexpr int max_slots = max_chars;

enum class fault {
    none,
    trop_longue,
    symbole_inconnu,
    parentheses_comptes,
    incomplete,
    operateur_manquant,
    parenthese_avant,
    division_par_zero,
};

constexpr char live = '0';
constexpr char spent = '#';

struct slot {
    float value = 0.0f;
    char marker = spent;
    // On a '(' slot only: a minus sign stood in front of the group, so the
    // group's value changes sign once it is reduced.  Kept beside the value
    // so that the marker/value invariant above is untouched.
    bool negated = false;
};

// Slot positions in text order, with their count.
struct position_list {
    std::array<int, max_slots> at{};
    int count = 0;

    void push(int p) {
        assert(count < max_slots);
        if (count < max_slots) at[static_cast<std::size_t>(count++)] = p;
    }
    void erase(int k) {
        for (int i = k; i + 1 < count; ++i) at[static_cast<std::size_t>(i)] = at[static_cast<std::size_t>(i) + 1];
        --count;
    }
    int &operator[](int k) { return at[static_cast<std::size_t>(k)]; }
};

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }  // the POSIX digits only

// The value of a number run: what atof reads in the POSIX locale (so a second
// '.' ends it: '1.2.3' is 1.2), narrowed to float.  from_chars reads the same
// correctly rounded double as atof, but never looks at the locale: a program
// that switched to a French locale would otherwise read '2.5' as 2.
inline float read_number(std::string_view run) {
    double d = 0.0;
    const auto [end, ec] = std::from_chars(run.data(), run.data() + run.size(), d);
    // A run of at most 254 digits stays far below the double range; the
    // narrowing below is where 40 digits or more become infinity.
    (void)end;
    assert(ec == std::errc{});
    if (ec != std::errc{}) d = 0.0;
    return static_cast<float>(d);
}

// One call's whole working state: nothing outlives the call, nothing is on the heap.
class evaluation {
public:
    // Copies the text (at most max_chars characters, checked by the caller).
    explicit evaluation(std::string_view text) : length_{text.size()} {
        std::memcpy(text_.data(), text.data(), length_);
        text_[length_] = '\0';
    }

    fault run(float &result);

    char bad_symbol() const { return bad_symbol_; }
    int opened() const { return opening_.count; }
    int closed() const { return closing_.count; }

private:
    fault tokenize();
    fault check_shape() const;
    fault reduce_group(int left, int right);
    int take_nearest(int from, int step, int stop);
    float spend(int p);
    void store(int p, float v);
    float final_value() const;

    slot &at(int p) { return slots_[static_cast<std::size_t>(p)]; }
    const slot &at(int p) const { return slots_[static_cast<std::size_t>(p)]; }

    std::array<char, max_chars + 1> text_{};
    std::size_t length_;
    std::array<slot, max_slots> slots_{};
    int count_ = 0;            // slots in use
    position_list opening_;    // pending '(' slots
    position_list closing_;    // pending ')' slots, consumed from the front
    int closing_first_ = 0;    // first pending entry of closing_
    position_list operators_;  // '*' and '/' slots; -1 once applied
    char bad_symbol_ = 0;
};

// Tokenizing: the text is consumed from the front, one token per slot.
// Afterwards slots [0, count_) hold the tokens in text order, numbers live,
// signs spent, everything else its own character as marker with value 0.
inline fault evaluation::tokenize() {
    const std::string_view text{text_.data(), length_};
    bool after_value = false;   // the last token was a number or ')': a '-' now subtracts
    bool pending_sign = false;  // an odd number of minus signs waits for its operand
    std::size_t i = 0;
    while (i < text.size()) {
        assert(count_ < max_slots);
        if (count_ >= max_slots) return fault::trop_longue;  // cannot happen: one character per token at least
        const int p = count_++;
        slot &s = at(p);
        const char c = text[i];
        if (is_digit(c)) {
            // A number: the whole run of digits and '.' is one token.
            after_value = true;
            std::size_t end = i;
            while (end < text.size() && (is_digit(text[end]) || text[end] == '.')) ++end;
            float v = read_number(text.substr(i, end - i));
            if (pending_sign) {
                v = -v;
                pending_sign = false;
            }
            s = {v, live, false};
            i = end;
            continue;
        }
        if (c == '-' && !after_value) {
            // A sign: its place is spent at once; it falls on the operand that
            // follows.  Signs in a run cancel in pairs, so '--5' is 5.
            s = {0.0f, spent, false};
            pending_sign = !pending_sign;
            ++i;
            continue;
        }
        after_value = c == ')';
        s = {0.0f, c, false};
        switch (c) {
        case '(':
            // A sign before a group negates the group's value, not its first number.
            s.negated = pending_sign;
            pending_sign = false;
            opening_.push(p);
            break;
        case ')': closing_.push(p); break;
        case '*':
        case '/': operators_.push(p); break;
        case '+':
        case '-': break;
        default: bad_symbol_ = c; return fault::symbole_inconnu;
        }
        ++i;
    }
    return fault::none;
}

// The shape of the token sequence: operand (sign* (number | group)) and
// operator alternate, starting and ending with an operand; every ')' closes a
// '(' opened before it.  A sign is only ever tokenized where an operand is
// expected, so it needs no rule of its own.
inline fault evaluation::check_shape() const {
    bool operand_expected = true;
    int depth = 0;
    for (int p = 0; p < count_; ++p) {
        switch (at(p).marker) {
        case live:
            if (!operand_expected) return fault::operateur_manquant;
            operand_expected = false;
            break;
        case spent: break;
        case '(':
            if (!operand_expected) return fault::operateur_manquant;  // '2(3)', '(2)(3)'
            ++depth;
            break;
        case ')':
            if (depth == 0) return fault::parenthese_avant;  // ')('
            if (operand_expected) return fault::incomplete;  // '()', '2+)'
            --depth;
            break;
        default:                                             // + - * /
            if (operand_expected) return fault::incomplete;  // '*5', '2+*3'
            operand_expected = true;
            break;
        }
    }
    return operand_expected ? fault::incomplete : fault::none;  // '5+', '-'
}

inline float evaluation::spend(int p) {
    slot &s = at(p);
    const float v = s.value;
    s.value = 0.0f;
    s.marker = spent;
    return v;
}

inline void evaluation::store(int p, float v) {
    at(p).value = v;  // already a float: the operation rounded it
    at(p).marker = live;
}

// The nearest live slot from `from` going by `step`, `stop` excluded; -1 when none.
inline int evaluation::take_nearest(int from, int step, int stop) {
    for (int p = from; p != stop; p += step)
        if (at(p).marker == live) return p;
    return -1;
}

// One reduction step over the group between the slots left and right (both
// exclusive).  On entry every group nested inside has been reduced to one
// live slot, so the group reads operand, operator, operand, ... with spent
// slots in between.  On return exactly one live slot is left inside.
inline fault evaluation::reduce_group(int left, int right) {
    // Multiplicative pass, in text order.  Each '*' or '/' takes the nearest
    // live slot on each side (the running product of its term on the left)
    // and leaves its result in its own slot; the group still alternates
    // operand and operator, now with '+' and '-' alone between the operands.
    for (int k = 0; k < operators_.count; ++k) {
        const int p = operators_[k];
        if (p <= left || p >= right) continue;  // applied (-1), or another group's
        operators_[k] = -1;
        const int a = take_nearest(p - 1, -1, left);
        const int b = take_nearest(p + 1, +1, right);
        assert(a >= 0 && b >= 0);  // the shape check guarantees both operands
        if (a < 0 || b < 0) return fault::incomplete;
        const float x = spend(a);
        const float y = spend(b);
        if (at(p).marker == '/') {
            if (y == 0.0f) return fault::division_par_zero;  // 0 or -0; a NaN is not zero
            store(p, x / y);
        } else {
            store(p, x * y);
        }
    }

    // Additive pass, left to right.  The running result r is the first live
    // slot; the next '+' or '-' and then the next live slot follow it.  The
    // operator's slot takes the result, so it lies before every operand not
    // yet used and is the first live slot of the next round; the operands
    // are spent.  It ends when a single live slot is left.
    int r = take_nearest(left + 1, +1, right);
    assert(r >= 0);
    if (r < 0) return fault::incomplete;
    for (;;) {
        int op = -1;
        int next = -1;
        for (int p = r + 1; p < right; ++p) {
            const char m = at(p).marker;
            if (m == live) {
                next = p;
                break;
            }
            if (op < 0 && (m == '+' || m == '-')) op = p;
        }
        if (next < 0) break;
        assert(op >= 0);
        if (op < 0) return fault::operateur_manquant;
        const float x = spend(r);
        const float y = spend(next);
        store(op, at(op).marker == '+' ? x + y : x - y);
        r = op;
    }

    // A sign in front of the group: the group's one value changes sign.
    if (left >= 0 && at(left).negated) at(r).value = -at(r).value;
    return fault::none;
}

// The first value that is not zero (a NaN is not zero); zero when none is.
inline float evaluation::final_value() const {
    for (int p = 0; p < count_; ++p)
        if (at(p).value != 0.0f) return at(p).value;
    return 0.0f;
}

inline fault evaluation::run(float &result) {
    if (const fault f = tokenize(); f != fault::none) return f;
    if (opening_.count != closing_.count) return fault::parentheses_comptes;
    if (const fault f = check_shape(); f != fault::none) return f;

    // Reduction steps: innermost group first (the leftmost pending ')' with
    // the nearest pending '(' before it), then the whole table.  Each step
    // spends the group's two parentheses and removes them from the lists,
    // so the lists always hold exactly the groups not yet reduced.
    for (;;) {
        if (opening_.count == 0) {
            if (const fault f = reduce_group(-1, count_); f != fault::none) return f;
            break;
        }
        assert(closing_first_ < closing_.count);
        const int right = closing_[closing_first_++];
        int k = opening_.count - 1;
        while (k >= 0 && opening_[k] > right) --k;
        assert(k >= 0);  // the shape check saw every ')' after its '('
        if (k < 0) return fault::parenthese_avant;
        const int left = opening_[k];
        opening_.erase(k);
        at(left).marker = spent;
        at(right).marker = spent;
        if (const fault f = reduce_group(left, right); f != fault::none) return f;
    }
    result = final_value();
    return fault::none;
}

inline outcome evaluate_text(std::string_view text) {
    if (!text.empty() && text.front() == 'q') return {CALC_QUITTER, -12345678.0f, ""};
    if (text.empty()) return {CALC_VIDE, 1111111.0f, ""};
    if (text.size() > static_cast<std::size_t>(max_chars))
        return {CALC_TROP_LONGUE, 12345678.0f,
                "Erreur: expression trop longue (254 caract\xe8"
                "res au plus)"};
    evaluation e{text};
    float result = 0.0f;
    char buf[128];
    switch (e.run(result)) {
    case fault::none: return {CALC_VALEUR, result, ""};
    case fault::trop_longue: break;
    case fault::symbole_inconnu:
        std::snprintf(buf, sizeof buf, "Erreur: le symbole %c n'est pas reconnu", e.bad_symbol());
        return {CALC_SYMBOLE_INCONNU, 12345678.0f, buf};
    case fault::parentheses_comptes:
        std::snprintf(buf, sizeof buf, "Erreur: %d %s ouvertes, %d %s fermees", e.opened(),
                      "parenth\xe8"
                      "ses",
                      e.closed(),
                      "parenth\xe8"
                      "ses");
        return {CALC_PARENTHESES_COMPTES, 12345678.0f, buf};
    case fault::incomplete:
        return {CALC_INCOMPLETE, 12345678.0f,
                "Erreur: expression incompl\xe8"
                "te"};
    case fault::operateur_manquant:
        return {CALC_OPERATEUR_MANQUANT, 12345678.0f,
                "Erreur: op\xe9"
                "rateur manquant"};
    case fault::parenthese_avant:
        return {CALC_PARENTHESE_AVANT, 12345678.0f,
                "Erreur: parenth\xe8"
                "se ferm\xe9"
                "e avant d'\xea"
                "tre ouverte"};
    case fault::division_par_zero: return {CALC_DIVISION_PAR_ZERO, 12345678.0f, "Erreur: Division par 0 !!!"};
    }
    return {CALC_TROP_LONGUE, 12345678.0f,
            "Erreur: expression trop longue (254 caract\xe8"
            "res au plus)"};
}

}  // namespace detail

// The code, value and message that the evaluator gave for `text` (the
// caller's text: empty means empty, nothing is typed).
inline outcome evaluate(std::string_view text) { return detail::evaluate_text(text); }

}  // namespace calc_oracle
