// SPDX-License-Identifier: MIT
// The expression evaluator on arbitrary bytes, up to 300 of them: every call
// returns and stays inside its arrays (the sanitizers watch), and gives the
// same code, the same float bit for bit and the same message as the frozen
// first version of the evaluator; interpret_calc returns that same float.
#include "toolkit.h"
#include "calc_oracle.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The pause after each message of interpret_calc reads standard input:
    // at end of file it returns at once.  The messages themselves go nowhere.
    if (std::freopen("/dev/null", "r", stdin) == nullptr) return 1;
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    return 0;
}

namespace {

[[noreturn]] void differs(const char *what, const char *text) {
    std::fprintf(stderr, "calc_fuzz: %s differs from the first version for [%s]\n", what, text);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // Up to 300 bytes, a little beyond an entry line, so that the refusal of
    // longer texts is reached too; a longer input is cut.
    constexpr std::size_t max_size = 300;
    if (size > max_size) size = max_size;
    std::array<char, max_size + 1> text{};
    std::memcpy(text.data(), data, size);
    // An empty text would read the keyboard in interpret_calc; a NUL inside
    // just ends the text.
    if (text[0] == '\0') return 0;

    resultat_calc r;
    if (evalue_calc(text.data(), &r) != &r) std::abort();
    const calc_oracle::outcome expected = calc_oracle::evaluate(text.data());
    if (r.code != expected.code) differs("the code", text.data());
    if (std::bit_cast<std::uint32_t>(r.valeur) != std::bit_cast<std::uint32_t>(expected.value))
        differs("the value", text.data());
    if (std::memchr(r.message, '\0', sizeof r.message) == nullptr || expected.message != r.message)
        differs("the message", text.data());

    const float in_band = interpret_calc(text.data(), 0);
    if (std::bit_cast<std::uint32_t>(in_band) != std::bit_cast<std::uint32_t>(r.valeur))
        differs("interpret_calc's value", text.data());
    return 0;
}
