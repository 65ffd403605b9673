// SPDX-License-Identifier: MIT
// Fuzzes index_ch and its shortcuts, Efface_char, Efface_n, changeslash and
// inttochar against plain restatements.  Input: one byte giving the pattern
// length (0..7), the pattern, then the text.  Texts with more than 50
// occurrences (and empty patterns, which always have more) are kept away
// from index_ch itself, whose 51st occurrence ends the process by design.
#include "toolkit.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void fail() { std::abort(); }

std::string c_text(const std::uint8_t *p, std::size_t n) {
    const auto *s = reinterpret_cast<const char *>(p);
    return {s, strnlen(s, n)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t plen = std::min<std::size_t>(data[0] % 8, size - 1);
    const std::string pattern = c_text(data + 1, plen);
    const std::string text = c_text(data + 1 + plen, size - 1 - plen);

    // Every occurrence in the searched part (the first 4095 bytes), overlaps included.
    const std::string_view hay = std::string_view(text).substr(0, 4095);
    std::vector<int> all;
    if (!pattern.empty())
        for (std::size_t p = hay.find(pattern); p != std::string_view::npos; p = hay.find(pattern, p + 1))
            all.push_back(static_cast<int>(p));

    if (!pattern.empty() && all.size() <= TOOLKIT_POSITIONS) {
        std::array<int, TOOLKIT_POSITIONS + 1> table;
        table.fill(-7);
        const int n = index_ch(text.c_str(), pattern.c_str(), table.data());
        if (n != static_cast<int>(all.size()) || !std::equal(all.begin(), all.end(), table.begin())) fail();
        if (std::any_of(table.begin() + n, table.end(), [](int v) { return v != -7; })) fail();
    }
    if (!pattern.empty()) {
        if (index_ch_first(text.c_str(), pattern.c_str()) != (all.empty() ? -1 : all.front())) fail();
        if (index_ch_last(text.c_str(), pattern.c_str()) != (all.empty() ? -1 : all.back())) fail();
    }

    // Efface_char: what follows the first occurrence, cut to chfunc's 4095 bytes.
    std::vector<char> buf(text.c_str(), text.c_str() + text.size() + 1);
    Efface_char(buf.data(), pattern.c_str());
    const std::size_t at = text.find(pattern);
    std::string want = text;
    if (at != std::string::npos && !pattern.empty()) {
        const std::string tail = text.substr(at, 4095);
        want = tail.substr(std::min(pattern.size(), tail.size()));
    }
    if (want != buf.data()) fail();

    // Efface_n: only a break among the last five bytes cuts.
    std::vector<char> line(text.c_str(), text.c_str() + text.size() + 1);
    Efface_n(line.data());
    const std::size_t from = text.size() > 5 ? text.size() - 5 : 0;
    const std::size_t brk = text.find_first_of("\r\n", from);
    if (text.substr(0, brk) != line.data()) fail();

    // changeslash: no backslash left, nothing else moved.
    std::vector<char> path(text.c_str(), text.c_str() + text.size() + 1);
    changeslash(path.data());
    std::string slashed = text;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    if (slashed != path.data()) fail();

    // inttochar: the decimal text, at most ten characters, eleven bytes written.
    if (size >= 5) {
        std::int32_t n;
        std::memcpy(&n, data + 1, sizeof n);
        std::array<char, 16> out;
        out.fill('#');
        inttochar(n, out.data());
        std::array<char, 16> full{};
        std::to_chars(full.data(), full.data() + full.size(), n);
        if (std::string(full.data()).substr(0, 10) != out.data() || out[11] != '#') fail();
    }
    return 0;
}
