// Calculator: the arithmetic expression evaluator.
//
// interpret_calc builds no tree and uses no stack.  It lays the expression
// out in a table of slots, one slot per token, and reduces that table in
// place: the innermost pair of parentheses first, its value left in one slot
// between the two parentheses, which are then spent; a last step over the
// whole table leaves a single live value, the result.
//
// Every value is a single-precision float: a number is narrowed to float when
// it is read and every result is rounded to float when it is stored, so
// '0.1+0.2' is the float nearest to 0.3 and '16777216+1' is 16777216.
//
// A slot is
//   marker '0'                  a live number (read, or left by an operation)
//   marker '#'                  spent: a used operand, a reduced parenthesis,
//                               or the place of a minus sign
//   marker ( ) + - * /          that parenthesis or operator, not yet used
// and a slot whose marker is not '0' always holds the value 0, so "live"
// (value non-zero, NaN included, or marker '0') is the same as marker '0'.
//
// Results: the value; -12345678 when the text starts with 'q' (the entry
// turns a typed q or Q into that first character when the caller handles the
// quit itself); 1111111 for an empty typed line; 12345678 after an error,
// which is reported in French and followed by a pause.
//
// The checks run in this order and the first fault ends the call:
//   1. the length (a longer text than an entry line holds is refused whole);
//   2. unrecognised symbols, while tokenizing (the first in the text wins);
//   3. the counts of '(' and ')';
//   4. the shape: operands and operators alternate, every group holds an
//      expression and every ')' closes a '(' already open.  The reduction
//      below is only meaningful for such texts: without this check '5+'
//      would read an operand nobody wrote, '2(3)' would lose both numbers and
//      ')(' would reduce a group with no bounds;
//   5. division by zero, in the order the reduction reaches the divisions.

#include "toolkit.h"

#include <array>
#include <cassert>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>

namespace {

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "narrowing a double beyond the float range must give infinity, not undefined behaviour");

// ---------------------------------------------------------------------------
// The calculator's texts, exactly as they are printed.  They are stored in
// Latin-1; the accented ones go through acc or putsacc on their way out.
// (Literals are split after each escape: a hex escape swallows every hex
// digit that follows it, so "\xe8" "te" must not be written "\xe8te".)
// ---------------------------------------------------------------------------
namespace texte {
// printf, with the symbol as the single byte it is; no newline.
constexpr char symbole_inconnu[] = "Erreur: le symbole %c n'est pas reconnu";
// printf, with the counts of '(' and ')' and the word below converted by acc
// (once for each place where it stands); no newline.
constexpr char parentheses_comptes[] = "Erreur: %d %s ouvertes, %d %s fermees";
constexpr char parentheses_mot[] = "parenth\xe8" "ses";
// puts: followed by a newline.
constexpr char division_par_zero[] = "Erreur: Division par 0 !!!";
// putsacc; no newline, so the pause's dots end the line like the others.
constexpr char trop_longue[] = "Erreur: expression trop longue (254 caract\xe8" "res au plus)";
constexpr char incomplete[] = "Erreur: expression incompl\xe8" "te";
constexpr char operateur_manquant[] = "Erreur: op\xe9" "rateur manquant";
constexpr char parenthese_avant[] = "Erreur: parenth\xe8" "se ferm\xe9" "e avant d'\xea" "tre ouverte";
}  // namespace texte

// The longest text accepted: an entry line.  Every token takes at least one
// character, so the slot table and the position lists need one entry per
// character and can never overflow once the length is checked.
constexpr int max_chars = TOOLKIT_LIGNE_SIZE - 1;
static_assert(max_chars == 254, "the length message states the limit");
constexpr int max_slots = max_chars;

constexpr float sentinel_erreur = TOOLKIT_AUCUNE_VALEUR;
constexpr float sentinel_quitter = TOOLKIT_QUITTER;
constexpr float sentinel_vide = TOOLKIT_CALC_VIDE;
static_assert(static_cast<int>(sentinel_erreur) == TOOLKIT_AUCUNE_VALEUR &&
                  static_cast<int>(sentinel_quitter) == TOOLKIT_QUITTER &&
                  static_cast<int>(sentinel_vide) == TOOLKIT_CALC_VIDE,
              "the sentinels must be exact in a float");

constexpr char live = '0';
constexpr char spent = '#';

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
float read_number(std::string_view run) {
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
    int count_ = 0;             // slots in use
    position_list opening_;     // pending '(' slots
    position_list closing_;     // pending ')' slots, consumed from the front
    int closing_first_ = 0;     // first pending entry of closing_
    position_list operators_;   // '*' and '/' slots; -1 once applied
    char bad_symbol_ = 0;
};

// Tokenizing: the text is consumed from the front, one token per slot.
// Afterwards slots [0, count_) hold the tokens in text order, numbers live,
// signs spent, everything else its own character as marker with value 0.
fault evaluation::tokenize() {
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
        default:
            bad_symbol_ = c;
            return fault::symbole_inconnu;
        }
        ++i;
    }
    return fault::none;
}

// The shape of the token sequence: operand (sign* (number | group)) and
// operator alternate, starting and ending with an operand; every ')' closes a
// '(' opened before it.  A sign is only ever tokenized where an operand is
// expected, so it needs no rule of its own.
fault evaluation::check_shape() const {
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
            if (depth == 0) return fault::parenthese_avant;           // ')('
            if (operand_expected) return fault::incomplete;           // '()', '2+)'
            --depth;
            break;
        default:  // + - * /
            if (operand_expected) return fault::incomplete;           // '*5', '2+*3'
            operand_expected = true;
            break;
        }
    }
    return operand_expected ? fault::incomplete : fault::none;        // '5+', '-'
}

float evaluation::spend(int p) {
    slot &s = at(p);
    const float v = s.value;
    s.value = 0.0f;
    s.marker = spent;
    return v;
}

void evaluation::store(int p, float v) {
    at(p).value = v;  // already a float: the operation rounded it
    at(p).marker = live;
}

// The nearest live slot from `from` going by `step`, `stop` excluded; -1 when none.
int evaluation::take_nearest(int from, int step, int stop) {
    for (int p = from; p != stop; p += step)
        if (at(p).marker == live) return p;
    return -1;
}

// One reduction step over the group between the slots left and right (both
// exclusive).  On entry every group nested inside has been reduced to one
// live slot, so the group reads operand, operator, operand, ... with spent
// slots in between.  On return exactly one live slot is left inside.
fault evaluation::reduce_group(int left, int right) {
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
float evaluation::final_value() const {
    for (int p = 0; p < count_; ++p)
        if (at(p).value != 0.0f) return at(p).value;
    return 0.0f;
}

fault evaluation::run(float &result) {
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

// Writes the message of a fault, then pauses; every message ends up on the
// line of the pause's dots except the division's, which has its own line.
void report(fault f, const evaluation *e) {
    switch (f) {
    case fault::none: return;
    case fault::symbole_inconnu:
        std::printf(texte::symbole_inconnu, e->bad_symbol());
        break;
    case fault::parentheses_comptes: {
        // acc fills chfunc; both places print the same converted word.
        const char *ouvertes = acc(texte::parentheses_mot, chfunc);
        const char *fermees = acc(texte::parentheses_mot, chfunc);
        std::printf(texte::parentheses_comptes, e->opened(), ouvertes, e->closed(), fermees);
        break;
    }
    case fault::division_par_zero: std::puts(texte::division_par_zero); break;
    case fault::trop_longue: putsacc(texte::trop_longue); break;
    case fault::incomplete: putsacc(texte::incomplete); break;
    case fault::operateur_manquant: putsacc(texte::operateur_manquant); break;
    case fault::parenthese_avant: putsacc(texte::parenthese_avant); break;
    }
    Pause();
}

}  // namespace

extern "C" float interpret_calc(const char *expression, int quitter) {
    // No text at all is taken like an empty one: the expression is typed.
    std::string_view text = expression != nullptr ? std::string_view{expression} : std::string_view{};
    if (text.empty()) {
        // The entry writes at most an entry line into chfunc; the bound is
        // there for a line that would come back without its terminator.
        const char *ligne = nomajloc_interpret_calc(chfunc, quitter);
        text = std::string_view{ligne, strnlen(ligne, TOOLKIT_CHFUNC_SIZE - 1)};
    }
    if (!text.empty() && text.front() == 'q') return sentinel_quitter;  // lowercase only: 'Q' is a symbol
    if (text.empty()) return sentinel_vide;
    if (text.size() > static_cast<std::size_t>(max_chars)) {
        report(fault::trop_longue, nullptr);
        return sentinel_erreur;
    }

    evaluation e{text};
    float result = 0.0f;
    if (const fault f = e.run(result); f != fault::none) {
        report(f, &e);
        return sentinel_erreur;
    }
    return result;
}
