// The expression evaluator on arbitrary bytes, up to 300 of them: every call
// returns, stays inside its arrays and, for the texts it accepts, keeps the
// slot table's invariants (checked by its own assertions in this build).
#include "toolkit.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The pause after each message reads standard input: at end of file it
    // returns at once.  The messages themselves go nowhere.
    if (std::freopen("/dev/null", "r", stdin) == nullptr) return 1;
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // Up to 300 bytes, a little beyond an entry line, so that the refusal of
    // longer texts is reached too; a longer input is cut.
    constexpr std::size_t max_size = 300;
    if (size > max_size) size = max_size;
    std::array<char, max_size + 1> text{};
    std::memcpy(text.data(), data, size);
    // An empty text would read the keyboard; a NUL inside just ends the text.
    if (text[0] == '\0') return 0;
    (void)interpret_calc(text.data(), 0);
    return 0;
}
