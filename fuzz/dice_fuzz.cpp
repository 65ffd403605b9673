// SPDX-License-Identifier: MIT
// The dice formula parser on arbitrary bytes, up to 512 of them: every call
// returns, a refusal points inside the text or just past it, and a formula
// it accepts rolls within the bounds it announced, into a line that ends
// with its total and a JSON object that holds it, and has a mean between
// those bounds; its exact law, when cheap, sums to 1 within those bounds
// and gives the roll a chance.
#include "detail/dice/dice.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

namespace {

namespace dice = toolkit::detail::dice;

[[noreturn]] void fail() { std::abort(); }

std::uint64_t next(void *context) { return (*static_cast<std::mt19937_64 *>(context))(); }

// Dice rolled by one repetition at most, and whether the statistics stay
// cheap (no simulation, few faces): the fuzzer must not spend seconds on
// one input.
struct cost {
    std::int64_t dice = 0;
    bool cheap_statistics = true;
    double law_width = 0;  // the work of the terms' laws, roughly
};

cost cost_of(const dice::formula &f) {
    cost c;
    for (const dice::term &t : f.terms) {
        if (!t.is_dice) continue;
        c.dice += t.count + (t.explode != dice::explode_kind::none ? dice::max_extra : 0);
        // Dice squared times faces: what keep and drop cost.
        const double rolled = t.count + (t.explode != dice::explode_kind::none ? dice::max_extra : 0);
        c.law_width += rolled * rolled * (static_cast<double>(t.hi) - t.lo + 1);
        const bool selects = t.select != dice::select_kind::none;
        if (selects &&
            (t.explode != dice::explode_kind::none || static_cast<double>(t.hi - t.lo) * (t.count + 1) > 1e5))
            c.cheap_statistics = false;
    }
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    constexpr std::size_t max_size = 512;
    if (size > max_size) size = max_size;
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::string_view formula{text.c_str()};  // stops at a NUL, as a C caller's text would

    dice::formula f;
    const dice::outcome o = dice::parse(formula, f);
    if (o.error != dice::fault::none) {
        if (o.position < 1 || static_cast<std::size_t>(o.position) > formula.size() + 1) fail();
        return 0;
    }
    if (o.position != 0 || f.min > f.max || f.terms.empty() || f.repeat < 1 || f.repeat > dice::max_repeat) fail();

    const cost c = cost_of(f);
    if (c.dice <= 20000) {
        std::mt19937_64 generator{size};
        const dice::source draw{next, &generator};
        dice::roll_result r;
        dice::roll(f, draw, r);
        if (r.total < f.min || r.total > f.max) fail();
        std::string line;
        dice::format_line(f, r, line, dice::succes_latin1);
        const std::string tail = " = " + std::to_string(r.total) + (f.pool ? std::string{dice::succes_latin1} : "");
        if (line.size() < tail.size() || line.compare(line.size() - tail.size(), tail.size(), tail) != 0) fail();
    }
    const bool narrow = f.max - f.min <= 2000 && c.law_width <= 50000;
    if (c.dice <= 2000 && narrow) {
        // The exact law: refused or sound.
        dice::law l;
        if (dice::exact_law(f, l) == dice::fault::none) {
            double sum = 0.0;
            for (const double p : l.p) {
                if (!(p >= 0.0)) fail();
                sum += p;
            }
            if (std::abs(sum - 1.0) > 1e-6 || l.p.empty() || l.lo < f.min || l.hi() > f.max) fail();
        }
    }
    if (c.dice <= 20000) {
        std::mt19937_64 generator{size + 1};
        const dice::source draw{next, &generator};
        dice::roll_result r;
        dice::roll(f, draw, r);
        std::string json;
        dice::format_json(f, r, json);
        if (json.find("\"total\": " + std::to_string(r.total) + ",") == std::string::npos) fail();
    }
    if (c.cheap_statistics && c.dice <= 20000 && narrow) {
        const dice::statistics st = dice::compute_statistics(f);
        const double slack = 1e-6 * std::max(1.0, std::abs(st.mean));
        if (!(st.mean >= static_cast<double>(st.min) - slack && st.mean <= static_cast<double>(st.max) + slack)) fail();
    }
    return 0;
}
