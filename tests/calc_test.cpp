// The expression evaluator on texts given by the caller: values, the exact
// bytes it prints, and a differential check against an independent
// recursive-descent evaluator.
#include "toolkit.h"
#include "capture.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace {

// Runs interpret_calc with standard output captured and standard input at
// end of file, so that the pause after a message returns at once.
class calc_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr); }

    struct outcome {
        float value;
        std::string out;
    };

    static outcome run(const char *text) {
        testsupport::fd_capture capture{1};
        const float value = interpret_calc(text, 0);
        return {value, capture.text()};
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

// The messages as they reach a UTF-8 terminal, each with the pause's dots.
const std::string division = "Erreur: Division par 0 !!!\n...";
std::string symbol(char c) { return std::string{"Erreur: le symbole "} + c + " n'est pas reconnu..."; }
std::string counts(int open, int closed) {
    return "Erreur: " + std::to_string(open) + " parenth\xc3\xa8" "ses ouvertes, " + std::to_string(closed) +
           " parenth\xc3\xa8" "ses fermees...";
}
const std::string incomplete = "Erreur: expression incompl\xc3\xa8" "te...";
const std::string missing_operator = "Erreur: op\xc3\xa9" "rateur manquant...";
const std::string closed_first = "Erreur: parenth\xc3\xa8" "se ferm\xc3\xa9" "e avant d'\xc3\xaa" "tre ouverte...";
const std::string too_long = "Erreur: expression trop longue (254 caract\xc3\xa8" "res au plus)...";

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
    std::string out;
};

TEST_F(calc_test, values_and_messages) {
    const std::string forty_digits(40, '9');
    const calc_case cases[] = {
        // Precedence and order.
        {"2*3+4*5", 26, ""},
        {"1+2*3-4/2", 5, ""},
        {"1-2+3", 2, ""},
        {"2-3-4", -5, ""},
        {"8/2/2", 2, ""},
        {"100/8*2", 25, ""},
        {"7", 7, ""},
        // Groups.
        {"(1+2)*(3+4)", 21, ""},
        {"2*(3)+(4)*5", 26, ""},
        {"(1+2)-1", 2, ""},
        {"2*(3+4)-5", 9, ""},
        {"3*(2+(4-1)*2)-7/2", 20.5f, ""},
        {"((((((1))))))", 1, ""},
        {"(2+3)*(4-(1+1))/(2*(1+1))-((6))", -3.5f, ""},
        // Signs.
        {"-5+3", -2, ""},
        {"2*-3", -6, ""},
        {"-2*-3", 6, ""},
        {"5--3", 8, ""},
        {"(-3)*(-3)", 9, ""},
        {"-0", 0, ""},  // the result scan knows no negative zero
        // A sign before a group, and runs of signs.
        {"-(2+3)", -5, ""},
        {"--5", 5, ""},
        {"---5", -5, ""},
        {"2*-(1+1)", -4, ""},
        {"-(2+3)*4", -20, ""},
        {"-(-(1))", 1, ""},
        {"--(3)", 3, ""},
        {"-(2)*-(3)", 6, ""},
        {"1--(2-5)", -2, ""},
        // Numbers.
        {"2.5*4", 10, ""},
        {"12.50*2", 25, ""},
        {"1.2.3+1", 2.2f, ""},
        {"1.+1", 2, ""},
        {"007", 7, ""},
        {forty_digits, infinity, ""},
        {"-" + forty_digits, -infinity, ""},
        {forty_digits + "*0", nan, ""},
        {forty_digits + "-" + forty_digits, nan, ""},
        {"1/(" + forty_digits + "*0)", nan, ""},
        // Single precision at every store.
        {"0.1+0.2", 0.300000011920928955078125f, ""},
        {"16777216+1", 16777216, ""},
        {"16777216+1+1", 16777216, ""},
        {"1/3", 0.3333333432674407958984375f, ""},
        {"1/3*3", 1, ""},
        // Zero is still an operand.
        {"1-1+5", 5, ""},
        {"(1-1)*5", 0, ""},
        {"0/5", 0, ""},
        {"0*-1", 0, ""},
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
        {"q", -12345678, ""},
        {"quoi", -12345678, ""},
        {"q+*)(", -12345678, ""},
        {"12345678", 12345678, ""},
        {"-12345678", -12345678, ""},
        {"1111111", 1111111, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("expression [" + c.text + "]");
        const outcome r = run(c.text.c_str());
        EXPECT_TRUE(same_float(c.value, r.value));
        EXPECT_EQ(r.out, c.out);
    }
}

// A whole entry line is evaluated; one character more is refused.
TEST_F(calc_test, capacity_is_one_entry_line) {
    const std::string ones = "-1" + repeat("+1", 126);                 // 254 characters, 254 tokens
    const std::string nested = repeat("(", 126) + "1" + repeat(")", 126) + "*";  // 254 with the '*'
    const std::string negated = repeat("-(", 84) + "2" + repeat(")", 84) + "+1";  // 255
    const std::string long_number = "1" + std::string(253, '0');       // beyond the float range
    const calc_case cases[] = {
        {ones, 125, ""},
        {nested.substr(0, 253), 1, ""},
        {nested, error_value, incomplete},
        {negated.substr(0, 253), 2, ""},
        {negated, error_value, too_long},
        {"-" + repeat("(", 126) + "1" + repeat(")", 126), -1, ""},
        {long_number, infinity, ""},
        {long_number + "1", error_value, too_long},
        {ones + "+1", error_value, too_long},
        {repeat("(", 300), error_value, too_long},
        {std::string(1000, '9'), error_value, too_long},
        {"q" + std::string(1000, '9'), -12345678, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("expression of " + std::to_string(c.text.size()) + " characters");
        ASSERT_EQ(c.text.size() > 254, c.out == too_long || c.text.front() == 'q');
        const outcome r = run(c.text.c_str());
        EXPECT_TRUE(same_float(c.value, r.value));
        EXPECT_EQ(r.out, c.out);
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
        case 2: return std::to_string(pick(0, 99)) + "." + std::to_string(pick(0, 99)) + "." + std::to_string(pick(0, 9));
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
            ASSERT_EQ(r.out, division);
        }
    }
    // The generator reaches both outcomes.
    EXPECT_GT(failed_divisions, 0);
    EXPECT_LT(failed_divisions, compared / 2);
}

}  // namespace
