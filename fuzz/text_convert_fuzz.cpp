// Fuzzes the display conversion (linux_acc, acc, the 511-byte cut of
// putsacc) against the byte rule written out plainly, and the UTF-8 to
// Latin-1 conversion against what a conversion that is all or nothing must
// give.  Input: one selector byte for exp_iconv's pair of sets, then the text.
#include "toolkit.h"
#include "detail/latin1.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The display rule, one byte at a time, as simple as it can be written.
std::string display_reference(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b == 0xC3) {
            out += s[i];
            if (i + 1 < s.size()) out += s[++i];
        } else if (b >= 0xE0) {
            out += '\xc3';
            out += static_cast<char>(b - 0x40);
        } else {
            out += s[i];
        }
    }
    return out;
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
    const std::string text(reinterpret_cast<const char *>(data + 1), strnlen(reinterpret_cast<const char *>(data + 1), size - 1));

    // linux_acc: exactly the rule, into exactly the room it needs.
    const std::string expected = display_reference(text);
    std::vector<char> dst(expected.size() + 1);
    if (linux_acc(text.c_str(), dst.data()) != dst.data() || expected != dst.data()) fail();

    // acc in place: the rule, cut between characters at 4095 bytes.
    std::vector<char> same(std::max<std::size_t>(2 * text.size(), 4095) + 1);
    std::memcpy(same.data(), text.c_str(), text.size() + 1);
    acc(same.data(), same.data());
    const std::string got = same.data();
    if (got.size() > 4095 || expected.compare(0, got.size(), got) != 0) fail();
    if (expected.size() <= 4095 && got != expected) fail();
    if (expected.size() > 4095 && got.size() < 4094) fail();

    // putsacc's cut never splits a pair and keeps short texts whole.
    const std::size_t cut = toolkit::detail::display_prefix(text, 511);
    if (cut > 511 || (text.size() <= 511 && cut != text.size()) || cut + 1 < std::min<std::size_t>(text.size(), 511)) fail();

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
