// SPDX-License-Identifier: MIT
// Calculator: the arithmetic expression evaluator.
//
// An expression is read once, from left to right, and worked out as it is
// read; it builds no tree and allocates nothing.  Every group (the whole
// text, and each pair of parentheses as its '(' opens) keeps two running
// values in a fixed table indexed by depth:
//   term  the product (or quotient) of the factors read so far in its
//         current term, '*' and '/' applied from left to right;
//   sum   the terms already finished, '+' and '-' applied from left to right.
// A number, or a group's value when its ')' closes it, is the next factor
// of the enclosing group.  So each pair of parentheses is reduced before
// the group around it, and inside a group every '*' and '/' comes before
// the '+' and '-' around it: the operations, their operands and their order
// are those of reducing the innermost group first, multiplications first,
// then additions from left to right.
//
// Every value is a single-precision float: a number is narrowed to float when
// it is read and every result is rounded to float when it is stored, so
// '0.1+0.2' is the float nearest to 0.3 and '16777216+1' is 16777216.  A
// minus sign in front of a number changes the float's sign once it is read;
// in front of '(' it changes the group's value once the group is reduced;
// signs in a run cancel in pairs.  A result of -0 is given as 0.
//
// Results come out of band from evalue_calc: a code, the value, and for an
// error its French message as stored.  interpret_calc is that evaluation
// with the suite's in-band conventions on top: it prints the message, pauses
// and returns 12345678 after an error; -12345678 when the text starts with
// 'q' (the entry turns a typed q or Q into that first character when the
// caller handles the quit itself); 1111111 for an empty typed line.
//
// The checks come in this order and the first fault found is the one told:
//   1. the length (a longer text than an entry line holds is refused whole);
//   2. unrecognised symbols (the first in the text wins);
//   3. the counts of '(' and ')';
//   4. the shape, in text order: operands and operators alternate, every
//      group holds an expression and every ')' closes a '(' already open.
//      Nothing is worked out past a fault of shape: '5+' has no second
//      operand to add, ')(' no group to close;
//   5. division by zero.
// Since a symbol or a count further on outranks a fault met earlier, the
// text is always read to its end (or to its first unknown symbol).
//
// Speed matters (a tool may evaluate every key typed): a call touches only
// the table entries its text needs, nothing is cleared beforehand, and
// numbers are read by a short exact path (detail/calc/calc_number.hpp).  The
// results are those of the first version, which laid the tokens out in a
// table of slots and reduced it group by group, bit for bit: the tests and
// the fuzz target hold the evaluator to a frozen copy of it.

#include "toolkit.h"

#include "detail/text/ascii.hpp"
#include "detail/calc/calc_number.hpp"
#include "detail/text/latin1.hpp"
#include "detail/calc/calc_texts.hpp"
#include "detail/terminal/pause.hpp"
#include "detail/terminal/terminal_entry.hpp"

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>

namespace {

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "narrowing a double beyond the float range must give infinity, not undefined behaviour");

// The calculator's texts (detail/calc/calc_texts.hpp).
namespace texte = toolkit::detail::calc_texts;

// The longest text accepted: an entry line.  Each '(' is one character, so
// the table of open groups needs one entry per character besides the whole
// text's and can never overflow once the length is checked.
constexpr int max_chars = TOOLKIT_LIGNE_SIZE - 1;
static_assert(max_chars == 254, "the length message states the limit");

constexpr float sentinel_erreur = TOOLKIT_AUCUNE_VALEUR;
constexpr float sentinel_quitter = TOOLKIT_QUITTER;
constexpr float sentinel_vide = TOOLKIT_CALC_VIDE;
static_assert(static_cast<int>(sentinel_erreur) == TOOLKIT_AUCUNE_VALEUR &&
                  static_cast<int>(sentinel_quitter) == TOOLKIT_QUITTER &&
                  static_cast<int>(sentinel_vide) == TOOLKIT_CALC_VIDE,
              "the sentinels must be exact in a float");

// The faults are the public codes of the errors; CALC_VALEUR stands for none.
using fault = code_calc;
constexpr fault no_fault = CALC_VALEUR;

using toolkit::detail::is_digit;

// The running state of one open group.  Written whole when the group opens,
// so the table needs no clearing: only the entries [0, depth] are read.
struct group {
    float term;    // the current term so far; valid once its first factor is read
    float sum;     // the finished terms; valid once `add` is set
    char add;      // '+' or '-' waiting for the current term; 0 before the first
    char mul;      // '*' or '/' waiting for its right factor; 0 when none waits
    bool negated;  // an odd number of minus signs stood in front of the '('
};

// One call's whole working state: nothing outlives the call, nothing is on
// the heap, and the table is left uninitialised on purpose (see group).
class evaluation {
public:
    // Reads and works out the text (1 to max_chars characters, checked by
    // the caller); on success result is the value.
    fault run(std::string_view text, float &result);

    char bad_symbol() const { return bad_symbol_; }
    int opened() const { return opened_; }
    int closed() const { return closed_; }

private:
    void factor(float v);
    float value_of_group() const;
    group &top() { return groups_[static_cast<std::size_t>(depth_)]; }

    // The whole text, then at most one more per '(' of the longest text.
    std::array<group, max_chars + 1> groups_;
    int depth_ = 0;
    int opened_ = 0;  // every '(' of the text
    int closed_ = 0;  // every ')' of the text
    char bad_symbol_ = 0;
    bool divided_by_zero_ = false;
};

// The next factor of the current term: the first one, or the right operand
// of the '*' or '/' that waits.
void evaluation::factor(float v) {
    group &g = top();
    if (g.mul == '*') {
        v = g.term * v;
    } else if (g.mul == '/') {
        // 0 or -0; a NaN is not zero.  The call fails, but the text is
        // read on: an unknown symbol or a count further on outranks this.
        if (v == 0.0f) divided_by_zero_ = true;
        v = g.term / v;
    }
    g.term = v;  // already a float: the operation rounded it
    g.mul = 0;
}

// The value of the current group: its finished terms with the current one.
float evaluation::value_of_group() const {
    const group &g = groups_[static_cast<std::size_t>(depth_)];
    if (g.add == '+') return g.sum + g.term;
    if (g.add == '-') return g.sum - g.term;
    return g.term;
}

// Tokens: a number is the whole run of digits and '.' (its value stops at a
// second '.': '1.2.3' is 1.2); a '-' where an operand is expected is a sign;
// every other character is one token.  "An operand is expected" is exactly
// "the last token was no value (number or ')')" as long as the shape holds,
// so one flag serves both; past a fault of shape nothing is worked out, so
// the flag's meaning there no longer matters.
fault evaluation::run(std::string_view text, float &result) {
    top() = {0.0f, 0.0f, 0, 0, false};
    bool after_value = false;   // the last token was a number or ')': a '-' now subtracts
    bool pending_sign = false;  // an odd number of minus signs waits for its operand
    fault shape = no_fault;     // the first fault of shape, in text order
    const auto fault_of_shape = [&shape](fault f) {
        if (shape == no_fault) shape = f;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (is_digit(c)) {
            if (after_value) fault_of_shape(CALC_OPERATEUR_MANQUANT);  // '(2)3'
            after_value = true;
            float v = toolkit::detail::read_decimal(text, i);
            if (pending_sign) {
                v = -v;
                pending_sign = false;
            }
            if (shape == no_fault) factor(v);
            continue;
        }
        if (c == '-' && !after_value) {
            pending_sign = !pending_sign;
            ++i;
            continue;
        }
        switch (c) {
        case '(':
            if (after_value) fault_of_shape(CALC_OPERATEUR_MANQUANT);  // '2(3)', '(2)(3)'
            ++opened_;
            if (shape == no_fault) {
                // Within the table: before a fault of shape the depth is the
                // count of '(' not yet closed, at most one per character.
                ++depth_;
                top() = {0.0f, 0.0f, 0, 0, pending_sign};
            }
            pending_sign = false;
            break;
        case ')':
            if (closed_ == opened_)
                fault_of_shape(CALC_PARENTHESE_AVANT);  // ')('
            else if (!after_value)
                fault_of_shape(CALC_INCOMPLETE);  // '()', '2+)'
            ++closed_;
            if (shape == no_fault) {
                float v = value_of_group();
                if (top().negated) v = -v;
                --depth_;
                factor(v);
            }
            break;
        case '*':
        case '/':
            if (!after_value) fault_of_shape(CALC_INCOMPLETE);  // '*5', '2+*3'
            if (shape == no_fault) top().mul = c;
            break;
        case '+':
        case '-':                                               // after a value: a subtraction
            if (!after_value) fault_of_shape(CALC_INCOMPLETE);  // '+5', '2*+3'
            if (shape == no_fault) {
                const float s = value_of_group();
                group &g = top();
                g.sum = s;
                g.add = c;
            }
            break;
        default: bad_symbol_ = c; return CALC_SYMBOLE_INCONNU;
        }
        after_value = c == ')';
        ++i;
    }
    if (!after_value) fault_of_shape(CALC_INCOMPLETE);  // '5+', '-'
    if (opened_ != closed_) return CALC_PARENTHESES_COMPTES;
    if (shape != no_fault) return shape;
    if (divided_by_zero_) return CALC_DIVISION_PAR_ZERO;
    assert(depth_ == 0);
    const float v = value_of_group();
    result = v == 0.0f ? 0.0f : v;  // -0 is given as 0; a NaN stays
    return no_fault;
}

// What interpret_calc needs besides the message to print it as it always
// has: the counts go into a format whose word is converted on its own.
struct details {
    int opened = 0;
    int closed = 0;
};

// Every message fits the caller's buffer: the fixed ones, and the counts
// message with the largest counts an accepted text can hold.
constexpr std::size_t longest_count = 3;  // at most 254 of each
static_assert((texte::symbole_inconnu.size + 1) <= TOOLKIT_CALC_MESSAGE_SIZE &&
                  (texte::parentheses_comptes.size + 1) + 2 * (texte::parentheses_mot.size + 1) + 2 * longest_count <=
                      TOOLKIT_CALC_MESSAGE_SIZE &&
                  (texte::division_par_zero.size + 1) <= TOOLKIT_CALC_MESSAGE_SIZE &&
                  (texte::trop_longue.size + 1) <= TOOLKIT_CALC_MESSAGE_SIZE &&
                  (texte::incomplete.size + 1) <= TOOLKIT_CALC_MESSAGE_SIZE &&
                  (texte::operateur_manquant.size + 1) <= TOOLKIT_CALC_MESSAGE_SIZE &&
                  (texte::parenthese_avant.size + 1) <= TOOLKIT_CALC_MESSAGE_SIZE,
              "a message is cut by the result's buffer");

// The caller's text, read no further than one byte past the longest text
// accepted: that is enough to refuse a longer one.
std::string_view bounded(const char *expression) {
    if (expression == nullptr) return {};
    return {expression, strnlen(expression, static_cast<std::size_t>(max_chars) + 1)};
}

// The whole evaluation, out of band: fills r (and d for an error of the
// counts).  The first character is tested before the length, so that a
// quit request is one whatever follows it.
void evaluate(std::string_view text, resultat_calc &r, details &d) {
    r.message[0] = '\0';
    if (!text.empty() && text.front() == 'q') {  // lowercase only: 'Q' is a symbol
        r.code = CALC_QUITTER;
        r.valeur = sentinel_quitter;
        return;
    }
    if (text.empty()) {
        r.code = CALC_VIDE;
        r.valeur = sentinel_vide;
        return;
    }
    fault f = CALC_TROP_LONGUE;
    if (text.size() <= static_cast<std::size_t>(max_chars)) {
        evaluation e;
        float value = 0.0f;
        f = e.run(text, value);
        if (f == no_fault) {
            r.code = CALC_VALEUR;
            r.valeur = value;
            return;
        }
        if (f == CALC_SYMBOLE_INCONNU) {
            std::snprintf(r.message, sizeof r.message, texte::symbole_inconnu.c_str(), e.bad_symbol());
        } else if (f == CALC_PARENTHESES_COMPTES) {
            d = {e.opened(), e.closed()};
            std::snprintf(r.message, sizeof r.message, texte::parentheses_comptes.c_str(), d.opened,
                          texte::parentheses_mot.c_str(), d.closed, texte::parentheses_mot.c_str());
        }
    }
    r.code = f;
    r.valeur = sentinel_erreur;
    const char *fixe = nullptr;
    switch (f) {
    case CALC_DIVISION_PAR_ZERO: fixe = texte::division_par_zero.c_str(); break;
    case CALC_TROP_LONGUE: fixe = texte::trop_longue.c_str(); break;
    case CALC_INCOMPLETE: fixe = texte::incomplete.c_str(); break;
    case CALC_OPERATEUR_MANQUANT: fixe = texte::operateur_manquant.c_str(); break;
    case CALC_PARENTHESE_AVANT: fixe = texte::parenthese_avant.c_str(); break;
    default: break;  // composed above
    }
    if (fixe != nullptr) std::snprintf(r.message, sizeof r.message, "%s", fixe);
}

// Prints an error as the suite's tools have always shown it, then pauses:
// every message ends up on the line of the pause's dots except the
// division's, which has its own line.  The symbol goes out as the byte it
// is; the word "parenthèses" is converted once (into chfunc) and shown at
// both its places; the other accented messages as putsacc shows them.
void report(const resultat_calc &r, const details &d) {
    switch (r.code) {
    case CALC_VALEUR:
    case CALC_QUITTER:
    case CALC_VIDE: return;
    case CALC_SYMBOLE_INCONNU: std::fputs(r.message, stdout); break;
    case CALC_PARENTHESES_COMPTES: {
        const char *mot = toolkit::detail::convert_for_stdout(texte::parentheses_mot.c_str(), chfunc);
        std::printf(texte::parentheses_comptes.c_str(), d.opened, mot, d.closed, mot);
        break;
    }
    case CALC_DIVISION_PAR_ZERO: std::puts(r.message); break;
    case CALC_TROP_LONGUE:
    case CALC_INCOMPLETE:
    case CALC_OPERATEUR_MANQUANT:
    case CALC_PARENTHESE_AVANT: toolkit::detail::puts_converted(r.message, chfunc); break;
    }
    toolkit::detail::pause_once();
}

}  // namespace

extern "C" struct resultat_calc *evalue_calc(const char *expression, struct resultat_calc *resultat) {
    if (resultat == nullptr) return nullptr;
    details d;
    evaluate(bounded(expression), *resultat, d);
    return resultat;
}

extern "C" float interpret_calc(const char *expression, int quitter) {
    // No text at all is taken like an empty one: the expression is typed.
    const char *texte = expression;
    if (texte == nullptr || texte[0] == '\0') texte = toolkit::detail::entry_with_quit(chfunc, 5, quitter, historique);
    resultat_calc r;
    details d;
    evaluate(bounded(texte), r, d);
    report(r, d);
    return r.valeur;
}
