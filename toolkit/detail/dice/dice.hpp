// SPDX-License-Identifier: MIT
// The dice unit inside: the formula grammar, the roller, the line format and
// the statistics, as plain C++ that the public functions of dice.cpp wrap
// and the tests call directly.  Not part of the installed interface.
//
// Grammar (letters in either case; blanks are ' ' and tab; the tokens and
// the help lines come from the table of detail/dice/dice_grammar.hpp):
//
//   formula  := blanks [count 'x'] blanks expr blanks [ '#' label ]
//   expr     := product { sep product }
//   sep      := blanks ('+' | '-') blanks      the operator
//             | blanks+                        when a term follows: '+'
//   product  := unary { blanks ('*' | '/' | '/^') blanks unary }
//   unary    := '-' blanks unary | primary
//   primary  := '(' blanks expr blanks ')' | number | dice
//   dice     := [number] 'd' ( number | '%' | 'F' ) { modifier } [ pool ]
//   modifier := ('!' | '!!' | '!p') [ compare ]   explode (once per term)
//             | 'r' number | 'ro' number         reroll (one of them)
//             | 'k' [n] | 'kh' [n] | 'kl' [n]
//             | 'd' [n] | 'dl' [n] | 'dh' [n] | 's' [n]   keep or drop (one)
//             | 'min' number | 'max' number      per-die bounds
//   compare  := ('>=' | '>' | '<=' | '<' | '=') number
//   pool     := compare [ 'f' number ]         last: count the dice
//
// Inside a dice term no blank may stand; between terms a run of blanks is
// an addition, so that "1d20 5" is 1d20+5.  A label runs to the end of the
// text and holds no control character.
//
// A die's value: its face (under the reroll rule), the extra rolls of a
// compounding explosion added in, one less for each extra roll of a
// penetrating one, then held within minN and maxN.  Keep and drop choose
// among those values; a pool counts the kept dice that meet its
// comparison, less those at or below its failure bound.
//
// Every value the formula can take is known once it is parsed (each term's
// smallest and largest value, combined by the operators), so a formula whose
// result could leave the 64-bit range, or that could divide by zero, is
// refused there, and rolling it can never fail.
#pragma once

#include "detail/dice/dice_texts.hpp"  // succes_latin1

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace toolkit::detail::dice {

// Limits of the notation.  A term rolls at most max_dice dice of at most
// max_faces faces, and an exploding term adds at most max_extra dice.
inline constexpr int max_dice = 1000;
inline constexpr int min_faces = 2;
inline constexpr int max_faces = 1000000;
inline constexpr int max_repeat = 1000;
inline constexpr int max_extra = 100;

// Faults, in the order of the public status codes (TOOLKIT_DES_*).
enum class fault : int {
    none = 0,
    vide,
    caractere,
    nombre_attendu,
    faces_attendues,
    nombre_trop_grand,
    nombre_de_des,
    nombre_de_faces,
    repetitions,
    garde,
    relance,
    modificateur_repete,
    depassement,
    tampon,
    ecriture,
    division,
    seuil,
    parenthese,
    bornes,
    loi_trop_grande,
};
inline constexpr fault last_fault = fault::loi_trop_grande;

// Its French text (from detail/dice/dice_texts.hpp), stored in Latin-1: accented
// letters are converted at output.
const char *message(fault f) noexcept;

enum class reroll_kind : std::uint8_t { none, always, once };
// Keep and drop, reduced to what is kept: drop-lowest D keeps the highest
// (dice - D), drop-highest D keeps the lowest (dice - D).
enum class select_kind : std::uint8_t { none, keep_high, keep_low, drop_low, drop_high };
// '!' adds a die, '!!' adds the extra roll into the same die, '!p' adds a
// die that counts one less.
enum class explode_kind : std::uint8_t { none, add, compound, penetrate };
enum class compare_op : std::uint8_t { at_least, above, at_most, below, equal };

struct compare {
    compare_op op = compare_op::equal;
    std::int64_t value = 0;
    constexpr bool meets(std::int64_t v) const {
        switch (op) {
        case compare_op::at_least: return v >= value;
        case compare_op::above: return v > value;
        case compare_op::at_most: return v <= value;
        case compare_op::below: return v < value;
        case compare_op::equal: return v == value;
        }
        return false;
    }
};

// What keep or drop keeps of a term's rolled dice: how many, and whether
// the highest or the lowest ones.
struct selection {
    int count;
    bool highest;
};

struct term {
    int position = 0;  // 1-based position of the term
    bool is_dice = false;
    std::int64_t constant = 0;  // a constant term's value

    // A dice term: count dice of faces lo..hi (1..M, or -1..1 for Fudge).
    int count = 0;
    int lo = 1;
    int hi = 6;
    bool fudge = false;
    explode_kind explode = explode_kind::none;
    compare explode_on{};  // faces that bring an extra roll (default: the largest)
    reroll_kind reroll = reroll_kind::none;
    std::int64_t reroll_at = 0;  // a die at or below this is rolled again
    select_kind select = select_kind::none;
    int select_n = 0;
    bool has_floor = false;  // minN
    std::int64_t floor = 0;
    bool has_ceiling = false;  // maxN
    std::int64_t ceiling = 0;
    bool pool = false;
    compare pool_on{};            // a die counts when it meets this
    bool has_failures = false;    // fT after the pool
    std::int64_t failure_at = 0;  // a die at or below this counts -1

    // Smallest and largest value of the term.
    std::int64_t min = 0;
    std::int64_t max = 0;

    // Smallest face a die can show (above the bound of "rN").
    int low() const {
        return reroll == reroll_kind::always ? static_cast<int>(reroll_at + 1 > lo ? reroll_at + 1 : lo) : lo;
    }
    // Of `rolled` dice, the ones keep or drop keeps: keep-highest K keeps
    // the K highest, drop-lowest D the (rolled - D) highest, and the same
    // way round for the lowest; all of them without keep or drop.
    selection kept(int rolled) const {
        const int chosen = select_n < rolled ? select_n : rolled;
        switch (select) {
        case select_kind::none: break;
        case select_kind::keep_high: return {chosen, true};
        case select_kind::keep_low: return {chosen, false};
        case select_kind::drop_low: return {rolled - chosen, true};
        case select_kind::drop_high: return {rolled - chosen, false};
        }
        return {rolled, true};
    }
    // A die's value held within minN and maxN.
    std::int64_t bounded(std::int64_t v) const {
        if (has_floor && v < floor) v = floor;
        if (has_ceiling && v > ceiling) v = ceiling;
        return v;
    }
    // What a kept die adds to the term: its value, or for a pool 1 when it
    // meets the comparison, less 1 when it is a failure.
    std::int64_t counted(std::int64_t v) const {
        if (!pool) return v;
        return (pool_on.meets(v) ? 1 : 0) - (has_failures && v <= failure_at ? 1 : 0);
    }
};

// The formula as a tree over its terms, in the order written.  Nodes refer
// to earlier nodes only; the last one is the root.
enum class node_kind : std::uint8_t { term, add, subtract, multiply, divide_down, divide_up, negate, group };

struct node {
    node_kind kind = node_kind::term;
    int a = -1;            // operand (node index), or the term's index for a term
    int b = -1;            // second operand of a binary node
    int position = 0;      // 1-based position of the operator (or of the term)
    std::int64_t min = 0;  // bounds of its value
    std::int64_t max = 0;
};

struct formula {
    int repeat = 1;
    std::string_view text;   // as given, blanks around, the count prefix and the label removed
    std::string_view label;  // after '#', blanks around removed (empty without one)
    std::vector<term> terms;
    std::vector<node> nodes;
    bool pool = false;     // some term counts successes
    std::int64_t min = 0;  // bounds of the whole result
    std::int64_t max = 0;
};

// Floor and ceiling of a / b (b not zero, and not -1 with a the smallest
// value: the parser's bounds rule that out first).
constexpr std::int64_t divide_floor(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
constexpr std::int64_t divide_ceil(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) == (b < 0))) ? q + 1 : q;
}

// What an operator node makes of its operands' values (b unused by a
// negation).  Means combine this way too, but for the divisions: the mean
// of a quotient is not the quotient of the means, so they never get here.
template <class T>
constexpr T apply(node_kind kind, T a, T b) {
    switch (kind) {
    case node_kind::add: return a + b;
    case node_kind::subtract: return a - b;
    case node_kind::multiply: return a * b;
    case node_kind::negate: return -a;
    case node_kind::divide_down:
        if constexpr (std::is_integral_v<T>) return divide_floor(a, b);
        break;
    case node_kind::divide_up:
        if constexpr (std::is_integral_v<T>) return divide_ceil(a, b);
        break;
    case node_kind::term:
    case node_kind::group: break;
    }
    return a;
}

// Works f's tree out from its leaves into results (one per node, the root
// last).  Nodes refer to earlier nodes only, so one pass in order meets
// every operand before its operator; the parser built the tree with '*'
// and '/' below '+' and '-', and the roll, the exact law and the mean all
// walk it here.  leaf(k) gives term k's result, combine(node, a, b) an
// operator's from its operands' (b is a again for a negation); a group is
// its operand.
template <class V, class Leaf, class Combine>
void fold(const formula &f, std::vector<V> &results, Leaf leaf, Combine combine) {
    results.resize(f.nodes.size());
    for (std::size_t k = 0; k < f.nodes.size(); ++k) {
        const node &n = f.nodes[k];
        const auto at = [&](int index) -> const V & { return results[static_cast<std::size_t>(index)]; };
        switch (n.kind) {
        case node_kind::term: results[k] = leaf(static_cast<std::size_t>(n.a)); break;
        case node_kind::group: results[k] = at(n.a); break;
        case node_kind::negate: results[k] = combine(n, at(n.a), at(n.a)); break;
        default: results[k] = combine(n, at(n.a), at(n.b)); break;
        }
    }
}

struct outcome {
    fault error = fault::none;
    int position = 0;  // 1-based byte position of the fault; 0 without one
};

// Parses text into f.  On a fault f is left in an unspecified state.
outcome parse(std::string_view text, formula &f);

// xoshiro256** (Blackman and Vigna's generator, in the public domain): 256
// bits of state, 64-bit values that pass the usual statistical batteries,
// about a nanosecond a draw, the same numbers on every platform.  Written
// out because the standard library has nothing as fast of that quality
// (std::mt19937_64 takes several times longer, and a million dice are
// drawn one face per value).  Seeded through splitmix64, as its authors
// advise, so that any 64-bit seed, 0 included, gives a sound state.
class xoshiro256 {
public:
    using result_type = std::uint64_t;
    explicit xoshiro256(std::uint64_t seed_value = 0) noexcept { seed(seed_value); }
    void seed(std::uint64_t seed_value) noexcept {
        for (std::uint64_t &word : s_) {
            seed_value += 0x9e3779b97f4a7c15u;
            std::uint64_t z = seed_value;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
            word = z ^ (z >> 31);
        }
    }
    static constexpr result_type min() noexcept { return 0; }
    static constexpr result_type max() noexcept { return ~std::uint64_t{0}; }
    result_type operator()() noexcept {
        const std::uint64_t result = std::rotl(s_[1] * 5, 7) * 9;
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = std::rotl(s_[3], 45);
        return result;
    }

private:
    std::uint64_t s_[4];
};

// A source of draws: each call gives 64 random bits, from a function or,
// without a call through a pointer, straight from an xoshiro256 (the
// unit's own generator: a million dice are a million draws).
class source {
public:
    using fn = std::uint64_t (*)(void *context);
    source(fn next, void *context) noexcept : next_(next), context_(context) {}
    explicit source(xoshiro256 &engine) noexcept : engine_(&engine) {}
    std::uint64_t operator()() const { return engine_ != nullptr ? (*engine_)() : next_(context_); }

private:
    fn next_ = nullptr;
    void *context_ = nullptr;
    xoshiro256 *engine_ = nullptr;
};

// The dice unit's own generator, an xoshiro256**.  Until seed_generator
// is called it seeds itself, at its first draw, from the operating system's
// entropy (getrandom; the C runtime's on Windows), so that no two runs
// share their dice; seed_generator replays a run.  Its state is written by
// seed_generator and by every draw through unit_source, from one thread
// (unit_source seeds it, when it must, before handing it out).
source unit_source() noexcept;
void seed_generator(std::uint64_t seed) noexcept;

// A face from lo to hi, every face equally likely, from one draw: the
// draw times the number of faces, its high 64 bits (Lemire's method), the
// few low products that would favour some faces drawn again.  Written out
// rather than taken from std::uniform_int_distribution, whose algorithm the
// standard leaves to each library: a seed must give the same dice
// everywhere.
// 128-bit products (a GCC and Clang extension on 64-bit targets).
__extension__ using product_t = unsigned __int128;

inline std::int64_t uniform_face(const source &draw, std::int64_t lo, std::int64_t hi) {
    const auto faces = static_cast<std::uint64_t>(hi - lo) + 1;
    if (faces == 1) return lo;  // nothing to draw ("1d6r5": only 6 is left)
    product_t product = static_cast<product_t>(draw()) * faces;
    auto low = static_cast<std::uint64_t>(product);
    if (low < faces) {
        // 2^64 mod faces products would give their face one draw too many.
        const std::uint64_t threshold = (0 - faces) % faces;
        while (low < threshold) {
            product = static_cast<product_t>(draw()) * faces;
            low = static_cast<std::uint64_t>(product);
        }
    }
    return lo + static_cast<std::int64_t>(product >> 64);
}

struct die {
    std::int64_t value;
    bool dropped;   // left out by keep or drop
    bool exploded;  // met the explosion's threshold and brought an extra roll
    bool rerolled;  // its first face met the reroll bound and was rolled again
};

// What one roll of a formula produced, kept between rolls so that a long
// run of repetitions allocates once.
struct roll_result {
    std::vector<die> dice;                  // every term's dice, one after the other
    std::vector<std::uint32_t> first;       // per term: index of its first die (and one past the end)
    std::vector<std::int64_t> values;       // per term: its value
    std::vector<std::int64_t> node_values;  // scratch: per node of the tree
    std::int64_t total = 0;
    std::vector<std::uint32_t> order;  // scratch of the keep and drop step
};

// Rolls one dice term, appending its dice to `dice`, and gives its value
// (the sum of the kept dice, or how many of them reach the pool's bound).
// `order` is scratch for the keep and drop step.
std::int64_t roll_term(const term &t, const source &draw, std::vector<die> &dice, std::vector<std::uint32_t> &order);

// Rolls one repetition of f.
void roll(const formula &f, const source &draw, roll_result &r);

// Appends the result line, without a line end:
//   TEXT " : " DETAILS " = " TOTAL [ " succès" ]
// where DETAILS gives each term in order, joined by " + ", " - " or " * ":
// a constant as its value, a dice term as its dice in the order rolled,
// separated by blanks, a dropped die in parentheses, a die that exploded
// followed by "!", a Fudge die as "+", "0" or "-"; when the formula has
// several terms, a term of several dice is put in brackets.  The word
// "succès" (Latin-1, or already converted when given) follows the total
// when some term counts successes.
void format_line(const formula &f, const roll_result &r, std::string &out, std::string_view succes_word);

// The roll as one JSON object, without a line end:
//   {"formule": TEXT, "libelle": LABEL, "total": TOTAL, "succes": BOOL,
//    "des": [{"terme": K, "valeur": V, "etat": "garde"|"ecarte",
//             "explose": BOOL, "relance": BOOL}, ...]}
// K numbers the formula's dice terms from 1; "succes" says whether the
// total counts successes.  Text goes out as given but for '"', '\\' and
// the control bytes, escaped.
void format_json(const formula &f, const roll_result &r, std::string &out);

// The name of a roll or of a law, as lines and charts begin:
//   TEXT [ " # " LABEL ]
void append_name(const formula &f, std::string &out);

// The opening of the JSON objects of a roll and of a law:
//   {"formule": TEXT, "libelle": LABEL
void open_json(const formula &f, std::string &out);

// The total alone.
void append_total(std::int64_t total, std::string &out);

// A JSON string of text, quotes included.
void append_json_string(std::string &out, std::string_view text);

// The short form of a line, when the dice do not fit: TEXT " : ... = " TOTAL.
void format_short_line(const formula &f, std::int64_t total, std::string &out, std::string_view succes_word);

struct statistics {
    std::int64_t min = 0;
    std::int64_t max = 0;
    double mean = 0.0;
    bool exact = true;  // false: the mean was estimated by simulation
};

// Smallest, largest and mean result of one repetition of f.  The mean is
// worked out exactly where the work stays small; a term that combines keep
// or drop with explosion (or whose exact mean would take too long) is
// simulated instead, with a generator of its own so that the toolkit's
// generator is untouched and the estimate is the same on every call.
statistics compute_statistics(const formula &f);

// The exact law of one repetition of f: p[k] is the probability of the
// total lo + k.  Each term's law is worked out from its dice (convolution
// for sums and pools, dynamic programming over the faces for keep and
// drop, the explosions' extra rolls up to the same max_extra per term as
// the roller), then the tree combines them: sums by convolution, products
// and divisions over every pair of values.  Work is counted as it goes: a
// law of more than max_law_totals totals, or whose work would pass a
// budget of a few seconds, is refused with fault::loi_trop_grande rather
// than computed.  (Probabilities are doubles, each within 1e-9 of its
// exact value.)
struct law {
    std::int64_t lo = 0;
    std::vector<double> p;
    std::int64_t hi() const { return lo + static_cast<std::int64_t>(p.size()) - 1; }
};
inline constexpr std::int64_t max_law_totals = 10000000;
fault exact_law(const formula &f, law &out);

// The law for people, in Latin-1, lines ending in '\n', at most `width`
// columns each (at least 60):
//   TEXT [# LABEL] " : loi exacte"
//   "moyenne 12,24 ; écart type 2,85 ; minimum 3 ; maximum 18 ; médiane 12"
//   a header, then one row per total (or per range of totals, "10 à 14",
//   when there would be more than max_rows): its chance, the chance of at
//   least its smallest total, and a bar of '#' as long as its chance
//   against the largest one.  Percentages with two decimals and a decimal
//   comma; "<0,01" for a chance that rounds to nothing.
inline constexpr int max_rows = 40;
void format_law_chart(const formula &f, const law &l, std::string &out, int width = 80);

// The law for scripts, one JSON object and a line end:
//   {"formule": TEXT, "libelle": LABEL, "moyenne": M, "ecart_type": S,
//    "min": A, "max": B, "mediane": D, "loi": [[TOTAL, P], ...]}
// with every total that can happen, in increasing order; numbers as
// std::to_chars writes them (the shortest that reads back the same).
void format_law_json(const formula &f, const law &l, std::string &out);

// Binomial(n, q) probabilities into pmf[0..n], stable at both ends.
void binomial_pmf(int n, double q, std::vector<double> &pmf);

// What people read in a law: mean, standard deviation, the smallest and
// largest totals that can happen, the median (the smallest total whose
// "at most" probability reaches one half).
struct law_summary {
    double mean = 0.0;
    double deviation = 0.0;
    std::int64_t min = 0;
    std::int64_t max = 0;
    std::int64_t median = 0;
};
law_summary summarize(const law &l);

}  // namespace toolkit::detail::dice
