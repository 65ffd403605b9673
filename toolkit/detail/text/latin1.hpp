// SPDX-License-Identifier: MIT
// The display conversion: how a stored text (Latin-1, or UTF-8 written by a
// tool's author) is turned into what the screen needs.  linux_acc, acc and
// putsacc (text), the title banner (console), the fatal path and the window
// relaunch's title all convert through here, so the rule lives in one place.
// Not part of the installed interface.
//
// The rule, for a UTF-8 terminal, reading the text from the left:
//   C3 X       C3 and the byte after it, whatever it is (the terminator
//              included), copied: UTF-8 letters of Latin-1 pass as they are
//   E0..F4 ... a well-formed UTF-8 sequence of three or four bytes (below),
//              copied whole: any other character a UTF-8 source holds
//   00..7F     copied
//   80..DF     copied, not C3 (upper-case Latin-1 letters stay one byte, and
//              the two bytes of any other UTF-8 letter pass one by one)
//   E0..FF     otherwise a Latin-1 lower-case letter: C3, then the byte
//              minus 0x40
// Well-formed sequences are those of the UTF-8 standard, without overlong
// forms, surrogates (U+D800..U+DFFF) or code points past U+10FFFF:
//   C2..DF 80..BF       two bytes: the table already copies both, and the
//                       pair counts as one character shown
//   E0 A0..BF 80..BF    E1..EC 80..BF 80..BF    ED 80..9F 80..BF
//   EE..EF 80..BF 80..BF
//   F0 90..BF 80..BF 80..BF    F1..F3 80..BF 80..BF 80..BF
//   F4 80..8F 80..BF 80..BF
// A sequence cut short, by the end of the text or by any byte out of its
// range, is none: its first byte is a Latin-1 letter like any other and the
// bytes after it follow the table one by one.  A Latin-1 text can look like
// a sequence only where a lower-case accented letter is directly followed
// by two or three bytes of 80..BF (control codes, or the symbols from the
// no-break space to the inverted question mark): E0 A0 AB (a grave, a
// no-break space, a left guillemet) is U+082B and passes as one character.
// The toolkit's texts, and French texts that put an ordinary blank after a
// word, never do.
// A converted text is at most twice as long as its source, and a character
// is never cut: when a buffer cannot hold the whole conversion, the result
// ends at the last character that fits whole.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace toolkit::detail {

// Length (2, 3 or 4) of the well-formed UTF-8 sequence that begins at
// text[i], or 0 when none does.  Bytes past the end of text do not count.
constexpr std::size_t utf8_sequence_length(std::string_view text, std::size_t i) noexcept {
    const auto at = [&](std::size_t k) -> unsigned {
        return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0U;
    };
    const auto in = [](unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
    const unsigned lead = at(0);
    if (in(lead, 0xC2, 0xDF)) return in(at(1), 0x80, 0xBF) ? 2 : 0;
    if (in(lead, 0xE0, 0xEF)) {
        const unsigned lo = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong form
        const unsigned hi = lead == 0xED ? 0x9F : 0xBF;  // no surrogate
        return in(at(1), lo, hi) && in(at(2), 0x80, 0xBF) ? 3 : 0;
    }
    if (in(lead, 0xF0, 0xF4)) {
        const unsigned lo = lead == 0xF0 ? 0x90 : 0x80;  // no overlong form
        const unsigned hi = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
        return in(at(1), lo, hi) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

// The rule above for the character that begins at src[i] (i < size):
// how many bytes of src it takes, and whether it is a Latin-1 lower-case
// letter, written C3 then the byte minus 0x40; every other character is
// copied as it is.  The conversion and the cuts both go by it.
struct display_char {
    std::size_t length;
    bool widened;
};
constexpr display_char display_rule(std::string_view src, std::size_t i) noexcept {
    const auto b = static_cast<unsigned char>(src[i]);
    if (b < 0xC2) return {1, false};
    if (b == 0xC3) return {i + 1 < src.size() ? 2U : 1U, false};
    // A letter followed by no continuation byte, the case of nearly every
    // French letter, is told at once.
    if (b >= 0xE0 && (b > 0xF4 || i + 1 >= src.size() || (static_cast<unsigned char>(src[i + 1]) & 0xC0) != 0x80))
        return {1, true};
    const std::size_t n = utf8_sequence_length(src, i);
    return n != 0 ? display_char{n, false} : display_char{1, b >= 0xE0};
}

// Converts src by the rule above into dst and terminates it.  Writes at
// most dst.size() bytes, terminator included, cut between characters; when
// the whole conversion fits, nothing past its terminator is written.
// Returns the length written, terminator excluded.  dst must hold at least
// one byte.
std::size_t latin1_to_display(std::string_view src, std::span<char> dst) noexcept;

// The form that standard output needs, with the same bounds as
// latin1_to_display: the display rule, except on Windows when standard
// output is a console, where it is the console's output code page (see
// latin1_to_code_page in latin1_windows.hpp).  Asked at every call: another program (chcp) may
// change the code page at any time.
std::size_t latin1_for_stdout(std::string_view src, std::span<char> dst) noexcept;

// Writes a text converted by latin1_for_stdout on standard output.  On a
// Windows console it goes to the console itself, after whatever the C
// runtime still holds for it, so that the console reads the bytes in its
// code page: a C runtime may translate bytes on their way to a console (one
// that takes them for Latin-1 shows 0x97, the dash of code page 1252, as a
// control character).  Elsewhere it goes through stdout.
void write_for_stdout(std::string_view converted);

// Length of the longest prefix of src, at most limit bytes, that ends
// between two characters of the rule: never between C3 and the byte it
// carries, never inside a well-formed sequence of two to four bytes.  Used
// to cut a text that is too long.
std::size_t display_prefix(std::string_view src, std::size_t limit) noexcept;

// Characters shown for src: one for each well-formed UTF-8 sequence (two to
// four bytes), one for each other byte (a Latin-1 character).  On a UTF-8
// terminal, after the conversion, and on a Windows console in any code page,
// that is the number of cells the text takes, for the letters and symbols of
// Latin-1 and the usual punctuation; wide (East Asian) and combining
// characters are counted as one all the same.
std::size_t display_width(std::string_view src) noexcept;

// The display services behind the text operations, for every unit that
// shows a Latin-1 text.  convert_for_stdout: the whole text as standard
// output wants it, into dest (4096 bytes; src and dest may be one buffer).
// convert_for_programs: the UTF-8 form, into twice the source plus one.
// puts_converted: a message of up to 511 bytes converted into scratch (4096
// bytes, left holding it) and written to standard output.
char *convert_for_stdout(const char *src, char *dest) noexcept;
char *convert_for_programs(const char *src, char *dst) noexcept;
void puts_converted(const char *msg, char *scratch);

// Removes the first occurrence of pattern from text, through work (of
// work_size bytes, left holding the tail after the pattern).
void erase_first(char *text, const char *pattern, char *work, std::size_t work_size) noexcept;

}  // namespace toolkit::detail
