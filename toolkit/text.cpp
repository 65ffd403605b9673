// SPDX-License-Identifier: MIT
// Text handling: display conversion of Latin-1 texts, character set
// conversion through iconv, substring positions and cutting, stream lines.
//
// The display conversion itself (its rule, written down once, and its
// bounds) is the internal piece detail/text/latin1.hpp, which the console unit
// and the fatal path use too; failures that end the program go through the
// fatal path (detail/fault/fatal.hpp).  This unit calls no other unit.
//
// Size limits kept by callers (terminator included): acc converts into 4096
// bytes, putsacc takes a 512-byte message, index_ch searches 4096 bytes and
// Efface_char works in chfunc.  Past them the text is cut, between two
// characters for the display conversion; nothing is ever written past a
// buffer.

#include "toolkit.h"
#include "detail/fault/fatal.hpp"
#include "detail/text/latin1.hpp"
#include "detail/platform/platform_calls.hpp"
#include "detail/text/text_lines.hpp"
#include "detail/text/text_texts.hpp"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

namespace {
struct free_deleter {
    void operator()(void *p) const noexcept { std::free(p); }
};
template <typename T>
using heap_ptr = std::unique_ptr<T, free_deleter>;

}  // namespace

// ---------------------------------------------------------------------------
// Display conversion.
// ---------------------------------------------------------------------------

extern "C" char *linux_acc(const char *src, char *dst) { return toolkit::detail::convert_for_programs(src, dst); }

extern "C" char *acc(const char *src, char *dest) { return toolkit::detail::convert_for_stdout(src, dest); }

extern "C" void putsacc(const char *msg) { toolkit::detail::puts_converted(msg, chfunc); }

extern "C" char *invers_acc(const char *, char *dest) { return dest; }

// ---------------------------------------------------------------------------
// Character set conversion.
// ---------------------------------------------------------------------------

namespace {

// Closes the converter on every way out of exp_iconv.
class converter {
public:
    converter(const char *to, const char *from) noexcept : cd_{iconv_open(to, from)} {}
    ~converter() {
        if (is_open()) iconv_close(cd_);
    }
    converter(const converter &) = delete;
    converter &operator=(const converter &) = delete;
    bool is_open() const noexcept { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const noexcept { return cd_; }

private:
    iconv_t cd_;
};

constexpr std::size_t iconv_failed = static_cast<std::size_t>(-1);
constexpr std::size_t work_per_byte = 12;  // room enough for any target set

}  // namespace

extern "C" char *exp_iconv(const char *text, const char *from, const char *to, char *dest) {
    // dest first receives the unchanged copy, so that every way out below
    // leaves it a text: a conversion is all or nothing.  memmove, because a
    // caller that hands the same buffer twice is then still served.
    const std::size_t len = std::strlen(text);
    std::memmove(dest, text, len + 1);

    const converter cv{to, from};
    if (!cv.is_open() || len == 0) return dest;
    if (len > std::numeric_limits<std::size_t>::max() / work_per_byte) return dest;

    const std::size_t capacity = work_per_byte * len;
    const heap_ptr<char> work{static_cast<char *>(toolkit::detail::allocate_iconv_work(capacity))};
    if (!work) return dest;  // no work area: the unchanged copy stays

    // Read from the copy in dest (iconv wants a mutable pointer), write into
    // the work area; dest is rewritten only once everything converted.
    char *in = dest;
    std::size_t inleft = len;
    char *out = work.get();
    std::size_t outleft = capacity;
    if (iconv(cv.get(), &in, &inleft, &out, &outleft) == iconv_failed) return dest;
    // Stateful targets end with a sequence that returns to the initial state.
    if (iconv(cv.get(), nullptr, nullptr, &out, &outleft) == iconv_failed) return dest;

    const std::size_t n = capacity - outleft;
    std::memcpy(dest, work.get(), n);
    dest[n] = '\0';
    return dest;
}

extern "C" char *linux_utf_to_iso(const char *src, char *dest) {
    // Converting from a copy lets src and dest be one buffer.
    const std::size_t len = std::strlen(src);
    const heap_ptr<char> copy{
        static_cast<char *>(toolkit::detail::checked_allocation(std::malloc(std::max(2 * len, len + 1)), ER))};
    std::memcpy(copy.get(), src, len + 1);
    exp_iconv(copy.get(), "UTF8", "ISO_8859-1", dest);
    return dest;
}

// ---------------------------------------------------------------------------
// Substring positions and text cutting.
// ---------------------------------------------------------------------------

namespace {

// index_ch and its two shortcuts search at most this many bytes of a text,
// the size callers have always been held to; a longer text is searched in
// its first 4095 bytes only, and nothing past them is ever read.
constexpr std::size_t search_limit = 4095;

std::string_view searched_part(const char *text) noexcept { return {text, strnlen(text, search_limit)}; }

// The 51st occurrence has no entry left in the caller's table: the program
// stops rather than write past it.
[[noreturn]] void index_overflow() { toolkit::detail::fatal_message(toolkit::detail::text_texts::index_overflow); }

std::size_t next_occurrence(std::string_view text, std::string_view pattern, std::size_t from) noexcept {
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

// chfunc is the work area.
extern "C" void Efface_char(char *text, const char *pattern) {
    toolkit::detail::erase_first(text, pattern, chfunc, sizeof chfunc);
}

extern "C" void Efface_n(char *text) {
    // Only the last five bytes are looked at: a line break earlier stays.
    const std::string_view t{text};
    const std::size_t from = t.size() > 5 ? t.size() - 5 : 0;
    const std::size_t cut = t.find_first_of("\r\n", from);
    if (cut != std::string_view::npos) text[cut] = '\0';
}

extern "C" void changeslash(char *text) { std::replace(text, text + std::strlen(text), '\\', '/'); }

extern "C" char *inttochar(int n, char *buf) {
    // Callers give 11 bytes: ten characters and the terminator.  The one
    // number that needs eleven, -2147483648, loses its last digit.
    constexpr std::size_t room = 11;
    std::array<char, 16> digits;
    const auto res = std::to_chars(digits.data(), digits.data() + digits.size(), n);
    const auto len = std::min(static_cast<std::size_t>(res.ptr - digits.data()), room - 1);
    std::memcpy(buf, digits.data(), len);
    buf[len] = '\0';
    return buf;
}

// ---------------------------------------------------------------------------
// Line reading from streams.
// ---------------------------------------------------------------------------

extern "C" int fpurge(FILE *stream) {
    for (;;) {
        const int c = std::getc(stream);
        if (c == '\n') return 0;
        if (c == EOF) return -1;  // end of stream or read error
    }
}

extern "C" int fclean(char *text, FILE *stream) {
    if (char *lf = std::strchr(text, '\n'); lf != nullptr) {
        *lf = '\0';
        return 0;
    }
    return fpurge(stream);
}

extern "C" char *getsfix(char *buf, int size) {
    // The bounded read of fgets, done here because fgets does not say how
    // many bytes it stored: with a NUL byte in the line, the line feed after
    // it would go unseen and the discard would swallow the NEXT line.
    if (buf == nullptr || size < 1) return buf;
    const auto room = static_cast<std::size_t>(size) - 1;
    std::size_t n = 0;
    int c = 0;
    while (n < room && (c = std::getchar()) != EOF) {
        buf[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    if (n > 0 && buf[n - 1] == '\n') {
        buf[n - 1] = '\0';  // the whole line fitted: nothing to discard
        return buf;
    }
    if (c == EOF) {
        // End of input (or a read error): keep what came; when nothing did,
        // buf keeps what it held.
        if (n > 0) buf[n] = '\0';
        return buf;
    }
    buf[n] = '\0';
    (void)fpurge(stdin);  // the rest of an over-long line goes
    return buf;
}

namespace toolkit::detail {

dyn_line read_dyn_line(std::FILE *stream, char stop, char *&last) {
    constexpr std::size_t step = 100;
    const int stop_char = stop == 0 ? '\n' : static_cast<unsigned char>(stop);

    std::size_t size = step;
    char *block = static_cast<char *>(checked_allocation(std::calloc(size, 1), last));

    // The end of the stream and a read error end the text as the stop
    // character does: the last line of a file without its line feed is
    // kept, and a read past the end returns an empty text at once.
    std::size_t n = 0;
    for (int c; (c = std::getc(stream)) != EOF && c != stop_char;) {
        if (++n > size) {
            size += step;
            block = static_cast<char *>(checked_allocation(std::realloc(block, size), last));
        }
        block[n - 1] = static_cast<char>(c);
    }
    size += step;  // room for the terminator, always
    block = static_cast<char *>(checked_allocation(std::realloc(block, size), last));

    // A record that ends with a line feed just before its stop loses it.
    if (n != 0 && block[n - 1] == '\n') --n;
    block[n] = '\0';
    return {block, size};
}

}  // namespace toolkit::detail

extern "C" char *getsdyn(char *, FILE *stream, char stop) {
    return toolkit::detail::read_dyn_line(stream, stop, ER).text;
}

extern "C" char *tabch_dyn(char **table, int index, FILE *stream, char stop) {
    table[index] = getsdyn(nullptr, stream, stop);
    return table[index];
}
