// SPDX-License-Identifier: MIT
// The expression evaluator on texts given by the caller: values, codes and
// messages out of band, the exact bytes interpret_calc prints, and two
// differential checks: against an independent recursive-descent evaluator,
// and against a frozen copy of the first version of the evaluator itself.
#include "toolkit.h"
#include "calc_oracle.hpp"
#include "capture.hpp"
#include "detail/calc/calc_number.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace {

// Runs interpret_calc with standard output captured and standard input at
// end of file, so that the pause after a message returns at once.
class calc_test : public ::testing::Test {
public:
    struct outcome {
        float value;
        std::string out;
    };

protected:
    static void SetUpTestSuite() { ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr); }

    static outcome run(const char *text) {
        testsupport::fd_capture capture{1};
        const float value = interpret_calc(text, 0);
        return {value, capture.text()};
    }

    // The out-of-band entry, with anything it might print caught.
    static resultat_calc evaluate(const char *text, std::string &printed) {
        testsupport::fd_capture capture{1, 2};
        resultat_calc r;
        std::memset(&r, 0x55, sizeof r);  // nothing of an earlier result may pass for this one
        EXPECT_EQ(evalue_calc(text, &r), &r);
        printed = capture.text();
        return r;
    }
};

// Same float, bit for bit (so -0 is not 0), or both NaN.
::testing::AssertionResult same_float(float expected, float actual) {
    if (std::isnan(expected) && std::isnan(actual)) return ::testing::AssertionSuccess();
    if (std::bit_cast<std::uint32_t>(expected) == std::bit_cast<std::uint32_t>(actual))
        return ::testing::AssertionSuccess();
    char buf[128];
    std::snprintf(buf, sizeof buf, "expected %.9g (%a), got %.9g (%a)", static_cast<double>(expected),
                  static_cast<double>(expected), static_cast<double>(actual), static_cast<double>(actual));
    return ::testing::AssertionFailure() << buf;
}

// What is expected of a text besides its value: the code, the Latin-1
// message of evalue_calc, and the bytes interpret_calc prints for it on a
// UTF-8 terminal, the pause's dots included.
struct report {
    code_calc code;
    std::string message;
    std::string printed;
};
const report none{CALC_VALEUR, "", ""};
const report quit{CALC_QUITTER, "", ""};
const report division{CALC_DIVISION_PAR_ZERO, "Erreur: Division par 0 !!!", "Erreur: Division par 0 !!!\n..."};
report symbol(char c) {
    const std::string m = std::string{"Erreur: le symbole "} + c + " n'est pas reconnu";
    return {CALC_SYMBOLE_INCONNU, m, m + "..."};  // the symbol printed as the byte it is
}
report counts(int open, int closed) {
    const auto text = [&](std::string_view word) {
        return "Erreur: " + std::to_string(open) + " " + std::string{word} + " ouvertes, " + std::to_string(closed) +
               " " + std::string{word} + " fermees";
    };
    // clang-format off
    return {CALC_PARENTHESES_COMPTES, text("parenth\xe8" "ses"), text("parenth\xc3\xa8" "ses") + "..."};
    // clang-format on
}
// clang-format off
const report incomplete{CALC_INCOMPLETE, "Erreur: expression incompl\xe8" "te",
                        "Erreur: expression incompl\xc3\xa8" "te..."};
const report missing_operator{CALC_OPERATEUR_MANQUANT, "Erreur: op\xe9" "rateur manquant",
                              "Erreur: op\xc3\xa9" "rateur manquant..."};
const report closed_first{CALC_PARENTHESE_AVANT, "Erreur: parenth\xe8" "se ferm\xe9" "e avant d'\xea" "tre ouverte",
                          "Erreur: parenth\xc3\xa8" "se ferm\xc3\xa9" "e avant d'\xc3\xaa" "tre ouverte..."};
const report too_long{CALC_TROP_LONGUE, "Erreur: expression trop longue (254 caract\xe8" "res au plus)",
                      "Erreur: expression trop longue (254 caract\xc3\xa8" "res au plus)..."};
// clang-format on

constexpr float error_value = 12345678.0f;
const float infinity = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();

std::string repeat(std::string_view s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

struct calc_case {
    std::string text;
    float value;
    report expected;
};

// Both entries on one text: interpret_calc's value and printed bytes, and
// evalue_calc's code, value (the same float) and message, with nothing
// printed.
void check(calc_test::outcome r, const resultat_calc &oob, const std::string &oob_printed, const calc_case &c) {
    EXPECT_TRUE(same_float(c.value, r.value));
    EXPECT_EQ(r.out, c.expected.printed);
    EXPECT_EQ(oob.code, c.expected.code);
    EXPECT_TRUE(same_float(c.value, oob.valeur));
    EXPECT_EQ(std::string(oob.message, strnlen(oob.message, sizeof oob.message)), c.expected.message);
    EXPECT_EQ(oob_printed, "");
}

TEST_F(calc_test, values_and_messages) {
    const std::string forty_digits(40, '9');
    const calc_case cases[] = {
        // Precedence and order.
        {"2*3+4*5", 26, none},
        {"1+2*3-4/2", 5, none},
        {"1-2+3", 2, none},
        {"2-3-4", -5, none},
        {"8/2/2", 2, none},
        {"100/8*2", 25, none},
        {"7", 7, none},
        // Groups.
        {"(1+2)*(3+4)", 21, none},
        {"2*(3)+(4)*5", 26, none},
        {"(1+2)-1", 2, none},
        {"2*(3+4)-5", 9, none},
        {"3*(2+(4-1)*2)-7/2", 20.5f, none},
        {"((((((1))))))", 1, none},
        {"(2+3)*(4-(1+1))/(2*(1+1))-((6))", -3.5f, none},
        // Signs.
        {"-5+3", -2, none},
        {"2*-3", -6, none},
        {"-2*-3", 6, none},
        {"5--3", 8, none},
        {"(-3)*(-3)", 9, none},
        {"-0", 0, none},  // the result scan knows no negative zero
        // A sign before a group, and runs of signs.
        {"-(2+3)", -5, none},
        {"--5", 5, none},
        {"---5", -5, none},
        {"2*-(1+1)", -4, none},
        {"-(2+3)*4", -20, none},
        {"-(-(1))", 1, none},
        {"--(3)", 3, none},
        {"-(2)*-(3)", 6, none},
        {"1--(2-5)", -2, none},
        // Numbers.
        {"2.5*4", 10, none},
        {"12.50*2", 25, none},
        {"1.2.3+1", 2.2f, none},
        {"1.+1", 2, none},
        {"007", 7, none},
        {forty_digits, infinity, none},
        {"-" + forty_digits, -infinity, none},
        {forty_digits + "*0", nan, none},
        {forty_digits + "-" + forty_digits, nan, none},
        {"1/(" + forty_digits + "*0)", nan, none},
        // Single precision at every store.
        {"0.1+0.2", 0.300000011920928955078125f, none},
        {"16777216+1", 16777216, none},
        {"16777216+1+1", 16777216, none},
        {"1/3", 0.3333333432674407958984375f, none},
        {"1/3*3", 1, none},
        // Zero is still an operand.
        {"1-1+5", 5, none},
        {"(1-1)*5", 0, none},
        {"0/5", 0, none},
        {"0*-1", 0, none},
        // Division by zero.
        {"1/0", error_value, division},
        {"0/0", error_value, division},
        {"5/-0", error_value, division},
        {"1/(1-1)", error_value, division},
        {"5/-(1-1)", error_value, division},
        {"2*(3/0.0)+1", error_value, division},
        // Parenthesis counts.
        {"(1+2", error_value, counts(1, 0)},
        {"1+2)", error_value, counts(0, 1)},
        {"((1)", error_value, counts(2, 1)},
        {"(()", error_value, counts(2, 1)},
        {"(1+2))(", error_value, closed_first},  // equal counts: the order is checked next
        // Unrecognised symbols: the first in the text wins, before the counts.
        {".5", error_value, symbol('.')},
        {"1,5", error_value, symbol(',')},
        {" 1", error_value, symbol(' ')},
        {"1e5", error_value, symbol('e')},
        {"0x1A", error_value, symbol('x')},
        {"2q", error_value, symbol('q')},
        {"Q", error_value, symbol('Q')},
        {"a+(", error_value, symbol('a')},
        {"1+2=3", error_value, symbol('=')},
        {"\xe9", error_value, symbol('\xe9')},  // printed as the byte it is
        // Malformed expressions.
        {"5+", error_value, incomplete},
        {"*5", error_value, incomplete},
        {"+5", error_value, incomplete},
        {"-", error_value, incomplete},
        {"2-", error_value, incomplete},
        {"2*-", error_value, incomplete},
        {"2+()", error_value, incomplete},
        {"()", error_value, incomplete},
        {"(*2)", error_value, incomplete},
        {"(2*)", error_value, incomplete},
        {"2**3", error_value, incomplete},
        {"2+-*3", error_value, incomplete},
        {"1/(5+)", error_value, incomplete},
        {"2(3)", error_value, missing_operator},
        {"(2)(3)", error_value, missing_operator},
        {"(2)3", error_value, missing_operator},
        {")(", error_value, closed_first},
        {"1)+(2", error_value, closed_first},
        {"(1))+((2)", error_value, closed_first},
        // The shape is checked before any division.
        {"1/0+", error_value, incomplete},
        // Quit request and sentinels as ordinary values.
        {"q", -12345678, quit},
        {"quoi", -12345678, quit},
        {"q+*)(", -12345678, quit},
        {"12345678", 12345678, none},
        {"-12345678", -12345678, none},
        {"1111111", 1111111, none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("expression [" + c.text + "]");
        std::string printed;
        const resultat_calc oob = evaluate(c.text.c_str(), printed);
        check(run(c.text.c_str()), oob, printed, c);
    }
}

// A whole entry line is evaluated; one character more is refused.
TEST_F(calc_test, capacity_is_one_entry_line) {
    const std::string ones = "-1" + repeat("+1", 126);                            // 254 characters, 254 tokens
    const std::string nested = repeat("(", 126) + "1" + repeat(")", 126) + "*";   // 254 with the '*'
    const std::string negated = repeat("-(", 84) + "2" + repeat(")", 84) + "+1";  // 255
    const std::string long_number = "1" + std::string(253, '0');                  // beyond the float range
    const calc_case cases[] = {
        {ones, 125, none},
        {nested.substr(0, 253), 1, none},
        {nested, error_value, incomplete},
        {negated.substr(0, 253), 2, none},
        {negated, error_value, too_long},
        {"-" + repeat("(", 126) + "1" + repeat(")", 126), -1, none},
        {long_number, infinity, none},
        {long_number + "1", error_value, too_long},
        {ones + "+1", error_value, too_long},
        {repeat("(", 300), error_value, too_long},
        {std::string(1000, '9'), error_value, too_long},
        {"q" + std::string(1000, '9'), -12345678, quit},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("expression of " + std::to_string(c.text.size()) + " characters");
        ASSERT_EQ(c.text.size() > 254, c.expected.code == CALC_TROP_LONGUE || c.text.front() == 'q');
        std::string printed;
        const resultat_calc oob = evaluate(c.text.c_str(), printed);
        check(run(c.text.c_str()), oob, printed, c);
    }
}

// Nothing carries over from one call to the next: a failed call leaves no
// slot, list entry or pending sign behind.
TEST_F(calc_test, calls_are_independent) {
    for (const char *before : {"(1+2", "2(3)", "-", "1/0", "3*(", "--", ")("}) {
        SCOPED_TRACE(before);
        (void)run(before);
        const outcome r = run("2*(3+4)-5");
        EXPECT_TRUE(same_float(9, r.value));
        EXPECT_EQ(r.out, "");
    }
}

// ---------------------------------------------------------------------------
// Differential check.  The reference reads the text by recursive descent:
//   expression := term (('+' | '-') term)*
//   term       := factor (('*' | '/') factor)*
//   factor     := '-'* (number | '(' expression ')')
// with numbers read by atof and narrowed to float and every result rounded
// to float, applied left to right; a zero divisor marks the text as failed.
// ---------------------------------------------------------------------------
class reference {
public:
    explicit reference(const std::string &text) : p_{text.c_str()} {}

    // The value, with a negative zero taken as zero; nothing when some
    // division has a zero divisor.
    std::optional<float> evaluate() {
        const float v = expression();
        if (divided_by_zero_) return std::nullopt;
        return v == 0.0f ? 0.0f : v;
    }

private:
    float expression() {
        float v = term();
        while (*p_ == '+' || *p_ == '-') {
            const char op = *p_++;
            const float r = term();
            v = op == '+' ? v + r : v - r;
        }
        return v;
    }
    float term() {
        float v = factor();
        while (*p_ == '*' || *p_ == '/') {
            const char op = *p_++;
            const float r = factor();
            if (op == '*') {
                v = v * r;
            } else if (r == 0.0f) {
                divided_by_zero_ = true;
                v = 0.0f;
            } else {
                v = v / r;
            }
        }
        return v;
    }
    float factor() {
        bool negative = false;
        while (*p_ == '-') {
            negative = !negative;
            ++p_;
        }
        float v;
        if (*p_ == '(') {
            ++p_;
            v = expression();
            ++p_;  // ')'
        } else {
            v = static_cast<float>(std::atof(p_));
            while (std::isdigit(static_cast<unsigned char>(*p_)) || *p_ == '.') ++p_;
        }
        return negative ? -v : v;
    }

    const char *p_;
    bool divided_by_zero_ = false;
};

// Random well-formed expressions: numbers of every shape the tokenizer
// knows, the four operators, signs and runs of signs before numbers and
// groups, groups nested a few deep.
class generator {
public:
    explicit generator(std::uint32_t seed) : rng_{seed} {}

    std::string expression(int depth) {
        std::string s = term(depth);
        for (int n = pick(0, 3); n > 0; --n) s += (pick(0, 1) ? "+" : "-") + term(depth);
        return s;
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>{lo, hi}(rng_); }

    std::string term(int depth) {
        std::string s = factor(depth);
        for (int n = pick(0, 2); n > 0; --n) s += (pick(0, 2) ? "*" : "/") + factor(depth);
        return s;
    }
    std::string factor(int depth) {
        std::string s;
        const int signs = pick(0, 9);
        s.append(signs < 6 ? 0 : signs < 9 ? 1 : pick(2, 3), '-');
        if (depth > 0 && pick(0, 3) == 0) return s + "(" + expression(depth - 1) + ")";
        return s + number();
    }
    std::string number() {
        std::string s;
        switch (pick(0, 9)) {
        case 0: return "0";
        case 1: return std::string(static_cast<std::size_t>(pick(8, 45)), static_cast<char>('0' + pick(1, 9)));
        case 2:
            return std::to_string(pick(0, 99)) + "." + std::to_string(pick(0, 99)) + "." + std::to_string(pick(0, 9));
        case 3: return std::to_string(pick(1, 999)) + ".";
        case 4: return "0.0" + std::to_string(pick(0, 9999));
        case 5: return std::to_string(pick(0, 9999)) + "." + std::to_string(pick(0, 999999));
        default: return std::to_string(pick(1, 9999));
        }
    }

    std::mt19937 rng_;
};

TEST_F(calc_test, agrees_with_a_recursive_descent_reference) {
    generator gen{20240601u};
    int compared = 0;
    int failed_divisions = 0;
    while (compared < 5000) {
        const std::string text = gen.expression(4);
        if (text.size() > 254) continue;
        ++compared;
        SCOPED_TRACE("expression [" + text + "]");
        const std::optional<float> expected = reference{text}.evaluate();
        const outcome r = run(text.c_str());
        if (expected) {
            ASSERT_TRUE(same_float(*expected, r.value));
            ASSERT_EQ(r.out, "");
        } else {
            ++failed_divisions;
            ASSERT_TRUE(same_float(error_value, r.value));
            ASSERT_EQ(r.out, division.printed);
        }
    }
    // The generator reaches both outcomes.
    EXPECT_GT(failed_divisions, 0);
    EXPECT_LT(failed_divisions, compared / 2);
}

// The out-of-band entry prints nothing, reads nothing (no pause, no typed
// line for an empty text) and leaves chfunc alone, on values and errors
// alike; it returns the caller's structure.
TEST_F(calc_test, out_of_band_entry_prints_reads_and_shares_nothing) {
    std::FILE *typed = std::tmpfile();
    ASSERT_NE(typed, nullptr);
    std::fputs("x\n", typed);
    std::rewind(typed);
    const int saved_stdin = dup(0);
    ASSERT_GE(saved_stdin, 0);
    ASSERT_EQ(dup2(fileno(typed), 0), 0);
    std::clearerr(stdin);
    std::strcpy(chfunc, "kept");

    const struct {
        const char *text;
        code_calc code;
    } cases[] = {
        {"", CALC_VIDE},
        {nullptr, CALC_VIDE},
        {"q", CALC_QUITTER},
        {"1/0", CALC_DIVISION_PAR_ZERO},
        {"(1", CALC_PARENTHESES_COMPTES},
        {"2a", CALC_SYMBOLE_INCONNU},
        {"5+", CALC_INCOMPLETE},
        {"1+2", CALC_VALEUR},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        std::string printed;
        const resultat_calc r = evaluate(c.text, printed);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(printed, "");
        EXPECT_STREQ(chfunc, "kept");
        if (c.code == CALC_VIDE) {
            EXPECT_TRUE(same_float(1111111, r.valeur));
            EXPECT_STREQ(r.message, "");
        }
    }
    EXPECT_EQ(std::getchar(), 'x') << "evalue_calc read the keyboard";
    EXPECT_EQ(evalue_calc("1", nullptr), nullptr);

    ASSERT_EQ(dup2(saved_stdin, 0), 0);
    close(saved_stdin);
    std::fclose(typed);
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
}

// Random texts over the evaluator's alphabet, most of them malformed in
// some way, and mutations of well-formed ones: every outcome the evaluator
// can give, in every order of the checks.
class text_generator {
public:
    explicit text_generator(std::uint32_t seed) : rng_{seed} {}

    std::string noise() {
        static constexpr const char *pieces[] = {
            "0",     "1", "2",  "9", "00", "07", "1.5", "0.25", "3.",
            "1.2.3", ".", "(",  ")", "(",  ")",  "+",   "-",    "-",
            "*",     "/", "--", "q", "Q",  " ",  "x",   "\xe9", "99999999999999999999999999999999999999999"};
        std::string s;
        const int n = pick(0, 9) == 0 ? pick(40, 130) : pick(1, 12);
        for (int i = 0; i < n; ++i) s += pieces[pick(0, static_cast<int>(std::size(pieces)) - 1)];
        return s;
    }

    // One character dropped, doubled or replaced.
    std::string mutate(std::string s) {
        if (s.empty()) return s;
        static constexpr char alphabet[] = "0123456789.()+-*/";
        const auto at = static_cast<std::size_t>(pick(0, static_cast<int>(s.size()) - 1));
        switch (pick(0, 2)) {
        case 0: s.erase(at, 1); break;
        case 1: s.insert(at, 1, s[at]); break;
        default: s[at] = alphabet[pick(0, static_cast<int>(sizeof alphabet) - 2)]; break;
        }
        return s;
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>{lo, hi}(rng_); }
    std::mt19937 rng_;
};

// The same code, the same float bit for bit (a NaN's bits too) and the same
// message as the frozen first version.
::testing::AssertionResult same_as_first_version(const std::string &text) {
    const calc_oracle::outcome expected = calc_oracle::evaluate(text);
    resultat_calc r;
    evalue_calc(text.c_str(), &r);
    if (r.code == expected.code &&
        std::bit_cast<std::uint32_t>(r.valeur) == std::bit_cast<std::uint32_t>(expected.value) &&
        r.message == expected.message)
        return ::testing::AssertionSuccess();
    char buf[160];
    std::snprintf(buf, sizeof buf, "code %d value %a, the first version: code %d value %a", r.code,
                  static_cast<double>(r.valeur), expected.code, static_cast<double>(expected.value));
    return ::testing::AssertionFailure() << "[" << text << "]: " << buf << "; message [" << r.message
                                         << "], the first version: [" << expected.message << "]";
}

TEST(calc_frozen_test, every_outcome_as_the_first_version_gave_it) {
    generator well_formed{77u};
    text_generator other{78u};
    int codes[10] = {};
    for (int i = 0; i < 60000; ++i) {
        std::string text;
        switch (i % 3) {
        case 0: text = well_formed.expression(4); break;
        case 1: text = other.mutate(well_formed.expression(3)); break;
        default: text = other.noise(); break;
        }
        ASSERT_TRUE(same_as_first_version(text));
        resultat_calc r;
        ++codes[evalue_calc(text.c_str(), &r)->code];
    }
    // Every code comes out, so every path was compared.
    for (int code = CALC_VALEUR; code <= CALC_DIVISION_PAR_ZERO; ++code) EXPECT_GT(codes[code], 0) << "code " << code;
}

// Numbers are read as the double nearest to their decimal text, narrowed to
// float, and the token runs over every digit and '.'.
TEST(calc_number_test, nearest_double_narrowed_and_the_whole_run_taken) {
    // The general reader, on the part of the run that makes the value.
    const auto expected = [](std::string_view run) {
        std::size_t value_length = 0;
        bool point = false;
        while (value_length < run.size() &&
               (std::isdigit(static_cast<unsigned char>(run[value_length])) || (run[value_length] == '.' && !point))) {
            point = point || run[value_length] == '.';
            ++value_length;
        }
        double d = 0;
        std::from_chars(run.data(), run.data() + value_length, d);
        return static_cast<float>(d);
    };
    const char *const table[] = {
        "0",
        "000",
        "0.",
        "0.0",
        "007",
        "1.",
        "1.2.3",
        "1..2",
        "12.50",
        "0.1",
        "0.2",
        "0.3",
        "999999999999999",   // 15 significant digits: the fast way
        "9999999999999999",  // 16: the general way
        "9007199254740993",  // 2^53 + 1: not exact in a double
        "123456789012345.6",
        "0.000123456789012345",
        "0.0001234567890123456",
        "0.0000000000000000000001",   // 22 digits after the point
        "0.00000000000000000000001",  // 23
        "1000000000000000000000",     // 22 digits with a one and zeros
        "16777217",
        "16777219",  // ties between floats
        "0.30000001192092896",
        "340282346638528859811704183484516925440",
        "340282356779733661637539395458142568448",  // rounds to the float infinity
        "9999999999999999999999999999999999999999",
        "00000000000000000000000000000000000000001.5",
    };
    for (const char *number : table) {
        SCOPED_TRACE(number);
        const std::string text = std::string{number} + "+1";
        std::size_t pos = 0;
        const float v = toolkit::detail::read_decimal(text, pos);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(v), std::bit_cast<std::uint32_t>(expected(number)));
        EXPECT_EQ(pos, std::strlen(number));
    }
    std::mt19937 rng{99u};
    const auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>{lo, hi}(rng); };
    for (int i = 0; i < 200000; ++i) {
        std::string number(static_cast<std::size_t>(pick(0, 3)), '0');
        number += static_cast<char>('1' + pick(0, 8));
        for (int n = pick(0, 24); n > 0; --n) number += static_cast<char>('0' + pick(0, 9));
        if (pick(0, 3) != 0) number.insert(static_cast<std::size_t>(pick(1, static_cast<int>(number.size()))), 1, '.');
        std::size_t pos = 0;
        const float v = toolkit::detail::read_decimal(number, pos);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(v), std::bit_cast<std::uint32_t>(expected(number))) << number;
        ASSERT_EQ(pos, number.size()) << number;
    }
}

}  // namespace
