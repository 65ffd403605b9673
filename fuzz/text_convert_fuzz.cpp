// SPDX-License-Identifier: MIT
// Fuzzes the display conversion (linux_acc, acc, the 511-byte cut of
// putsacc, the width the title banner centres by) against the rule written
// out plainly, and the UTF-8 to Latin-1 conversion against what a
// conversion that is all or nothing must give.  Input: one selector byte for
// exp_iconv's pair of sets, then the text.
#include "toolkit.h"
#include "detail/text/latin1.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Length of the UTF-8 sequence at s[i] when it is well-formed, else 0:
// decoded, then judged by its code point (no overlong form, no surrogate,
// nothing past U+10FFFF), where the toolkit checks byte ranges.
std::size_t sequence_reference(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    char32_t cp = 0;
    char32_t least = 0;
    if ((b & 0xE0) == 0xC0)
        n = 2, cp = b & 0x1F, least = 0x80;
    else if ((b & 0xF0) == 0xE0)
        n = 3, cp = b & 0x0F, least = 0x800;
    else if ((b & 0xF8) == 0xF0)
        n = 4, cp = b & 0x07, least = 0x10000;
    else
        return 0;
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < least || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
    return n;
}

// The display rule, as simple as it can be written.  Also gives where each
// character ends, for the checks of the cuts.
std::string display_reference(std::string_view s, std::vector<std::size_t> *ends = nullptr) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t step = 1;
        if (b == 0xC3) {
            step = i + 1 < s.size() ? 2 : 1;
            out.append(s.substr(i, step));
        } else if (const std::size_t n = sequence_reference(s, i); b >= 0xC2 && n >= 2) {
            // Copied whole; one character, so never cut inside.
            step = n;
            out.append(s.substr(i, n));
        } else if (b >= 0xE0) {
            out += '\xc3';
            out += static_cast<char>(b - 0x40);
        } else {
            out += s[i];
        }
        i += step;
        if (ends != nullptr) ends->push_back(i);
    }
    return out;
}

// Characters shown: a well-formed sequence is one, any other byte one.
std::size_t width_reference(std::string_view s) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); ++count) i += std::max<std::size_t>(sequence_reference(s, i), 1);
    return count;
}

// UTF-8 to Latin-1 succeeds exactly when the text is made of ASCII and of
// two-byte forms of U+0080..U+00FF (lead C2 or C3); anything else either is
// not UTF-8 or has no Latin-1 form, and the text must stay as it was.
bool latin1_reference(std::string_view s, std::string &out) {
    out.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out += s[i];
            continue;
        }
        if ((b != 0xC2 && b != 0xC3) || i + 1 == s.size()) return false;
        const auto c = static_cast<unsigned char>(s[i + 1]);
        if (c < 0x80 || c > 0xBF) return false;
        out += static_cast<char>(((b & 0x03) << 6) | (c & 0x3F));
        ++i;
    }
    return true;
}

[[noreturn]] void fail() { std::abort(); }

constexpr std::array<const char *, 6> sets{"UTF8", "ISO_8859-1", "UTF-16", "UTF-7", "ASCII", "NO-SUCH-SET"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned selector = data[0];
    // The toolkit's texts are C strings: the text ends at its first NUL.
    const std::string text(reinterpret_cast<const char *>(data + 1),
                           strnlen(reinterpret_cast<const char *>(data + 1), size - 1));

    // linux_acc: exactly the rule, into exactly the room it needs.
    std::vector<std::size_t> ends;
    const std::string expected = display_reference(text, &ends);
    std::vector<char> dst(expected.size() + 1);
    if (linux_acc(text.c_str(), dst.data()) != dst.data() || expected != dst.data()) fail();

    // acc in place: the rule, cut between characters at 4095 bytes.
    std::vector<char> same(std::max<std::size_t>(2 * text.size(), 4095) + 1);
    std::memcpy(same.data(), text.c_str(), text.size() + 1);
    acc(same.data(), same.data());
    const std::string got = same.data();
    if (got.size() > 4095 || expected.compare(0, got.size(), got) != 0) fail();
    if (expected.size() <= 4095 && got != expected) fail();

    // Both cuts end at the end of a character, the last one that fits.
    const auto last_end_within = [&](std::size_t limit) {
        std::size_t best = 0;
        for (const std::size_t e : ends)
            if (e <= limit) best = e;
        return best;
    };
    if (expected.size() > 4095) {
        // acc's cut: the output of the characters that fit in 4095 bytes.
        std::vector<std::size_t> out_ends;
        std::size_t out = 0;
        for (std::size_t i = 0, k = 0; k < ends.size(); i = ends[k++]) {
            out += display_reference(text.substr(i, ends[k] - i)).size();
            if (out > 4095) break;
            out_ends.push_back(out);
        }
        if (out_ends.empty() ? !got.empty() : got.size() != out_ends.back()) fail();
    }
    // putsacc's cut: whole characters, as many as fit in 511 bytes.
    const std::size_t cut = toolkit::detail::display_prefix(text, 511);
    if (cut != (text.size() <= 511 ? text.size() : last_end_within(511))) fail();

    // The banner's width.
    if (toolkit::detail::display_width(text) != width_reference(text)) fail();

    // UTF-8 to Latin-1, in place and into another buffer: all or nothing.
    std::string latin;
    const std::string want = latin1_reference(text, latin) ? latin : text;
    std::vector<char> iso(text.size() + 1);
    linux_utf_to_iso(text.c_str(), iso.data());
    if (want != iso.data()) fail();
    std::vector<char> inplace(text.c_str(), text.c_str() + text.size() + 1);
    linux_utf_to_iso(inplace.data(), inplace.data());
    if (want != inplace.data()) fail();

    // Any pair of sets: dest always receives a terminated text within its room.
    std::vector<char> dest(12 * text.size() + 2, '#');
    exp_iconv(text.c_str(), sets[selector % sets.size()], sets[(selector / sets.size()) % sets.size()], dest.data());
    if (std::memchr(dest.data(), '\0', dest.size()) == nullptr) fail();
    return 0;
}
