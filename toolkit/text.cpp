// Text handling: display conversion of Latin-1 texts.
//
// Display rule, byte by byte (unsigned values):
//   00..7F           copied
//   C3               copied with the byte that follows it, whatever it is:
//                    text already in UTF-8 passes through unchanged
//   80..DF (not C3)  copied (upper-case Latin-1 letters stay as they are)
//   E0..FF           C3, then the byte minus 0x40 (the lower-case letters)
// A converted text is at most twice as long as its source.

#include "toolkit.h"
#include "detail/latin1.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

char chfunc[TOOLKIT_CHFUNC_SIZE];

namespace {
constexpr std::size_t acc_work_size = 4096;     // acc's own work buffer
constexpr std::size_t putsacc_work_size = 512;  // putsacc's copy of the message
}  // namespace

namespace toolkit::detail {

std::size_t latin1_to_display(std::string_view src, std::span<char> dst) noexcept {
    const std::size_t room = dst.size() - 1;  // keep one byte for the terminator
    std::size_t j = 0;
    for (std::size_t i = 0; i < src.size(); ++i) {
        const auto b = static_cast<unsigned char>(src[i]);
        if (b == 0xC3) {
            // A lone C3 at the end pairs with the terminator: the text ends there.
            if (i + 1 == src.size()) {
                if (j + 1 > room) break;
                dst[j++] = src[i];
                break;
            }
            if (j + 2 > room) break;
            dst[j++] = src[i];
            dst[j++] = src[++i];
        } else if (b >= 0xE0) {
            if (j + 2 > room) break;
            dst[j++] = static_cast<char>(0xC3);
            dst[j++] = static_cast<char>(b - 0x40);
        } else {
            if (j + 1 > room) break;
            dst[j++] = src[i];
        }
    }
    dst[j] = '\0';
    return j;
}

}  // namespace toolkit::detail

extern "C" char *linux_acc(const char *src, char *dst) {
    // The caller gives room for the whole conversion: twice the source plus one.
    const std::string_view text{src};
    toolkit::detail::latin1_to_display(text, std::span<char>{dst, 2 * text.size() + 1});
    return dst;
}

extern "C" char *acc(const char *src, char *dest) {
    // Through a work buffer of its own, so src and dest may be one buffer.
    std::array<char, acc_work_size> work{};
    const std::size_t n = toolkit::detail::latin1_to_display(src, work);
    std::memcpy(dest, work.data(), n + 1);
    return dest;
}

extern "C" void putsacc(const char *msg) {
    // Messages are cut at 511 bytes, the size of the work copy.
    std::array<char, putsacc_work_size> work{};
    const std::string_view text{msg};
    const std::size_t n = std::min(text.size(), work.size() - 1);
    std::memcpy(work.data(), text.data(), n);
    work[n] = '\0';
    std::fputs(acc(work.data(), chfunc), stdout);
}

extern "C" char *invers_acc(const char *, char *dest) { return dest; }

// ---------------------------------------------------------------------------
// Substring positions and text cutting.
// ---------------------------------------------------------------------------

namespace {

// index_ch and its two shortcuts search at most this many bytes of a text:
// the original worked on copies in 4096-byte buffers, and a longer text is
// searched in its first 4095 bytes only, never read past.
constexpr std::size_t search_limit = 4095;

std::string_view searched_part(const char *text) noexcept {
    return {text, strnlen(text, search_limit)};
}

// The 51st occurrence has no entry left in the caller's table: the program
// stops rather than write past it.  The message is plain ASCII on purpose
// (it is printed as stored, without accent conversion).
[[noreturn]] void index_overflow() {
    std::puts("\nDepassement de capacite du tableau d'index dans index_ch.\n");
    DPause();
    std::exit(1);
}

std::size_t next_occurrence(std::string_view text, std::string_view pattern,
                            std::size_t from) noexcept {
    // An empty pattern matches at the end of the text again and again, so the
    // search never steps past the end: from is kept at most text.size().
    return text.find(pattern, std::min(from, text.size()));
}

}  // namespace

extern "C" int index_ch(const char *text, const char *pattern, int positions[TOOLKIT_POSITIONS]) {
    const std::string_view hay = searched_part(text);
    const std::string_view pat{pattern};
    int count = 0;
    // Each search resumes one byte after the start of the previous match, so
    // overlapping occurrences are all found ("aaaa" / "aa": 0, 1, 2).
    for (std::size_t pos = next_occurrence(hay, pat, 0); pos != std::string_view::npos;
         pos = next_occurrence(hay, pat, pos + 1)) {
        if (count == TOOLKIT_POSITIONS) index_overflow();
        positions[count++] = static_cast<int>(pos);
    }
    return count;
}

// The two shortcuts answer from the same search as index_ch but keep no
// table: no occurrence gives -1 (no entry is ever read that was not
// written), and a text with more than 50 occurrences has a first and a last
// one like any other instead of stopping the program.
extern "C" int index_ch_first(const char *text, const char *pattern) {
    const std::size_t pos = next_occurrence(searched_part(text), pattern, 0);
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

extern "C" int index_ch_last(const char *text, const char *pattern) {
    // The last start offset found by index_ch's forward scan is the highest
    // offset where the pattern occurs; an empty pattern ends at the text's end.
    const std::string_view hay = searched_part(text);
    const std::size_t pos = hay.rfind(pattern);
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

extern "C" void Efface_char(char *text, const char *pattern) {
    const std::string_view pat{pattern};
    const char *const found = std::strstr(text, pattern);
    if (found == nullptr) return;
    // chfunc is the work area: the tail from the occurrence on is cut to
    // what chfunc holds, then the pattern goes.  memmove keeps this sound
    // even when a caller hands chfunc itself (or a part of it) as text.
    const std::size_t tail = strnlen(found, sizeof chfunc - 1);
    const std::size_t skip = std::min(pat.size(), tail);
    std::memmove(chfunc, found + skip, tail - skip);
    chfunc[tail - skip] = '\0';
    if (skip == 0) {
        // An empty pattern removes nothing: text stays as it is and chfunc
        // holds its (possibly cut) copy.
        return;
    }
    std::memmove(text, chfunc, tail - skip + 1);
}
