// SPDX-License-Identifier: MIT
// The line editor in process: key bytes in, the line, the exact echo and
// the history out.  Every entry is also checked against the screen model:
// the echo holds only characters, blanks and BS, never moves left of where
// the entry started, and leaves the line on screen.
#include "detail/entry/entry_history.hpp"
#include "detail/entry/entry_keys.hpp"
#include "detail/entry/line_editor.hpp"
#include "entry_session.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace entry_test;
using toolkit::detail::entry_end;

// What terminals send for the editing keys: xterm's normal mode.
const std::string up = "\x1b[A", down = "\x1b[B", left = "\x1b[D", right = "\x1b[C";
const std::string home = "\x1b[H", end = "\x1b[F", del = "\x1b[3~";
const std::string page_up = "\x1b[5~", page_down = "\x1b[6~";
const std::string backspace = "\x7f", enter = "\r";

using typed_keys = toolkit::detail::byte_keys;

class echo_buffer final : public toolkit::detail::echo_sink {
public:
    void show(std::string_view bytes) override { bytes_.append(bytes); }
    const std::string &bytes() const { return bytes_; }

private:
    std::string bytes_;
};

struct typed_entry {
    std::string line;
    std::string echo;
    entry_end how = entry_end::enter;
};

// Runs one entry, checking what must hold of every entry.
typed_entry type_entry(int mode, typed_keys &keys, historique_saisie &history) {
    std::array<char, TOOLKIT_LIGNE_SIZE> line;
    line.fill('\x55');
    echo_buffer echo;
    const auto outcome = toolkit::detail::edit_line(mode, keys, echo, history, line);
    typed_entry e{std::string{line.data(), strnlen(line.data(), line.size())}, echo.bytes(), outcome.how};
    EXPECT_LT(e.line.size(), line.size()) << "line not terminated";
    EXPECT_EQ(outcome.length, e.line.size());
    for (const unsigned char b : e.echo)
        EXPECT_TRUE(b == '\b' || (b >= 0x20 && b != 0x7F)) << "byte " << int{b} << " in echo " << visible(e.echo);
    const screen_row shown = render(e.echo);
    EXPECT_FALSE(shown.left_of_start) << "echo " << visible(e.echo);
    std::string trimmed = e.line;
    trimmed.erase(trimmed.find_last_not_of(' ') + 1);
    EXPECT_EQ(shown.text, trimmed) << "echo " << visible(e.echo);
    return e;
}

historique_saisie history_of(const std::vector<std::string> &lines) {
    historique_saisie h;
    std::memset(&h, 0, sizeof h);
    for (const auto &l : lines) toolkit::detail::history_record(h, l.c_str());
    return h;
}

constexpr std::nullopt_t same_as_line = std::nullopt;

struct editor_case {
    const char *name;
    int mode;
    std::vector<std::string> history;  // recorded before the entry, oldest first
    std::string keys;                  // Enter excluded: added at the end
    std::string line;
    std::optional<std::string> echo;  // exact, or same_as_line: each key simply appended
};

void check(const editor_case &c) {
    SCOPED_TRACE(std::string{c.name} + " (mode " + std::to_string(c.mode) + ", keys " + visible(c.keys) + ")");
    historique_saisie h = history_of(c.history);
    const std::string keys = c.keys + enter;
    typed_keys source{keys};
    const typed_entry e = type_entry(c.mode, source, h);
    EXPECT_EQ(e.how, entry_end::enter);
    EXPECT_EQ(visible(e.line), visible(c.line));
    EXPECT_EQ(visible(e.echo), visible(c.echo.value_or(c.line)));
    EXPECT_TRUE(source.rest().empty()) << "left unread: " << visible(source.rest());
    if (!e.line.empty()) {
        const int last = (h.indice_ajout + TOOLKIT_HISTORIQUE_LIGNES - 1) % TOOLKIT_HISTORIQUE_LIGNES;
        EXPECT_EQ(std::string{h.lignes[last]}, e.line) << "the line is recorded as typed";
        EXPECT_EQ(h.indice_parcours, h.indice_ajout);
    }
}

// The key tables: the AZERTY top row gives digits without Shift, signs give
// their operator where the mode wants it, everything else is dropped.
TEST(entry_editor_test, keys_by_mode) {
    std::vector<editor_case> cases = {
        // clang-format off
        {"top row unshifted", 1, {}, "&\xc3\xa9\"'(-\xc3\xa8_\xc3\xa7\xc3\xa0", "1234567890", same_as_line},
        {"top row with Caps Lock", 1, {}, "\xc3\x89\xc3\x88\xc3\x87\xc3\x80", "2790", same_as_line},
        {"digits themselves", 1, {}, "0123456789", "0123456789", same_as_line},
        {"decimal comma, expression", 5, {}, "1,5", "1.5", same_as_line},
        {"decimal comma, attack", 3, {}, "1,5", "15", same_as_line},
        {"point signs, calculator", 4, {}, "1;2?3.4", "1.2.3.4", same_as_line},
        {"operators, attack", 3, {}, "=+:/\\*\xc2\xb5", "++///**", same_as_line},
        {"signs of the calculator", 4, {}, ")\xc2\xb0!\xc2\xa7\xc2\xa6" "eEfF", "))!!!EEFF", same_as_line},
        {"no ! or letters in expressions", 5, {}, "!eEfF\xc2\xa7" "1", "1", same_as_line},
        {"lone 0xA7 is the c cedilla", 4, {}, "\xa7", "9", same_as_line},
        {"other prefix, same key", 1, {}, "\xc2\xa9", "2", same_as_line},
        {"prefix rule applies once", 1, {}, "\xc3\xc3\xa9", "2", same_as_line},
        {"CR after a prefix is a key", 1, {}, "\xc2\r" "5", "5", same_as_line},
        {"ignored bytes", 1, {}, "\xff\t\n\x01zZ\x03~" "1", "1", same_as_line},
        {"dice: m at start", 2, {}, "m3d6", "m3d6", same_as_line},
        {"dice: m elsewhere", 2, {}, "3m", "3", same_as_line},
        {"dice: m put in front", 2, {}, "3d6" + home + "M", "m3d6", "3d6\b\b\b" "33d6\b\b\b\b" "m"},
        {"dice: blanks", 2, {}, "3 D6", "3 d6", same_as_line},
        {"dice: trailing blank", 2, {}, "3 ", "3 ", same_as_line},
        {"blanks only in dice", 1, {}, "3 6", "36", same_as_line},
        {"weapon: M anywhere", 7, {}, "A3M", "a3m", same_as_line},
        {"weapon: s not after text", 7, {}, "3s", "3", same_as_line},
        {"weapon: s put in front", 7, {}, "3" + home + "S", "s3", "3\b" "33\b\b" "s"},
        {"combatant letters as typed", 6, {}, "nNmMpPrRsS", "nNmMpPrRsS", same_as_line},
        {"combatant a and d", 6, {}, "aD", "Ad", same_as_line},
        {"mode 0 is the number mode", 0, {}, "(-a+", "56", same_as_line},
        {"mode 10, past the tables, is the number mode", 10, {}, "(-a+", "56", same_as_line},
        {"mode 0 is the number mode", 0, {}, "(-a+", "56", same_as_line},
        // The formula mode (the editor's eighth table, which nomajloc does
        // not reach): the unshifted top row for digits, "(" and "-" for
        // themselves, ":" for "/", "ù" for "%", the notation's letters.
        {"formula mode: digits and signs", toolkit::detail::formula_mode, {},
         "&\xc3\xa9\"'56\xc3\xa8_\xc3\xa7\xc3\xa0(-)+=*:^!<>\xc3\xb9 DKHLROSPMINAXF", "1234567890(-)+=*/^!<>% dkhlrospminaxf",
         same_as_line},
        {"formula mode: after #, a label as typed", toolkit::detail::formula_mode, {}, "&d6 # \xc3\xa9p\xc3\xa9" "e, q!",
         "1d6 # \xe9p\xe9" "e, q!", same_as_line},
        // The fight mode (the ninth table, reached by nomajloc_combat alone):
        // mode 6's keys as they were, the formula mode's for the rest, "["
        // "]" "|" for "(" ")" "=", P and p apart (a refused key rings the
        // bell: combat's terminal test).
        {"fight mode: mode 6's keys kept", toolkit::detail::fight_mode, {}, "&\xc3\xa9(-=aDnNmMpPrRsS", "125-+AdnNmMpPrRsS",
         same_as_line},
        {"fight mode: the signs of formulas", toolkit::detail::fight_mode, {}, ":*[]|<>!^%,{}xKgGjJiI \xc3\xb9",
         "/*()=<>!^%,{}xkggjjii %", same_as_line},
        {"fight mode: after #, a label as typed", toolkit::detail::fight_mode, {}, "-d6#\xc3\xa9q?", "-d6#\xe9q?",
         same_as_line},
        {"mode -3 is the number mode", -3, {}, "(-a+", "56", same_as_line},
        // clang-format on
    };
    const char *paren_minus[] = {"56", "56", "5-", "(-", "(-", "5-", "56"};
    for (int m = 1; m <= 7; ++m) {
        cases.push_back({"( and -", m, {}, "(-", paren_minus[m - 1], same_as_line});
        cases.push_back({"quit keys", m, {}, "qQ", "qQ", same_as_line});
    }
    for (const auto &c : cases) check(c);
}

// Moving and editing inside the line, with the exact echo.
TEST(entry_editor_test, editing_keys) {
    const std::string full(254, '1');
    const std::string full_echo = full + std::string(254, '\b') + full +
                                  "\b \b"
                                  "4";
    const std::vector<editor_case> cases = {
        // clang-format off
        {"insert in the middle", 1, {}, "1234" + left + left + "&", "12134", "1234\b\b" "334\b\b\b" "1"},
        {"backspace in the middle", 1, {}, "1234" + left + left + backspace, "134", "1234\b\b" "\b34 \b\b\b"},
        {"backspace at the end", 1, {}, "12" + backspace, "1", "12\b \b"},
        {"delete in the middle", 1, {}, "1234" + home + right + del, "134", "1234\b\b\b\b" "1" "34 \b\b\b"},
        {"delete at the end", 1, {}, "12" + del, "12", "12"},
        {"right at the end", 1, {}, "12" + right, "12", "12"},
        {"backspace, left and home at the start", 1, {}, backspace + left + home + "1", "1", "1"},
        {"end after home", 1, {}, "1234" + home + end + "5", "12345", "1234\b\b\b\b" "1234" "5"},
        {"page keys on an empty history", 4, {}, "1" + page_up + page_down + "2", "2", "1\b \b" "2"},
        {"escape then Enter goes on", 1, {}, "1\x1b\r" "2", "12", same_as_line},
        {"line feed does not end", 1, {}, "1\n2", "12", same_as_line},
        {"escape at the start of a key then digits", 1, {}, "\x1b" "12", "2", same_as_line},
        {"up with an empty history", 1, {}, "12" + up, "", "12\b\b  \b\b"},
        {"full line takes no more", 1, {}, std::string(300, '1'), full, same_as_line},
        {"full line: insertion dropped, room after backspace", 1, {},
         full + home + "2" + end + "3" + backspace + "4", full.substr(1) + "4", full_echo},
        // clang-format on
    };
    for (const auto &c : cases) check(c);
}

// The echo of recalls one after the other from an empty line, the cursor at
// the end of each recalled line: back to the start, blanks over the old
// line, back again, the new line.
std::string recalls(const std::vector<std::string> &shown) {
    std::string echo;
    std::size_t prev = 0;
    for (const auto &text : shown) {
        echo += std::string(prev, '\b') + std::string(prev, ' ') + std::string(prev, '\b') + text;
        prev = text.size();
    }
    return echo;
}

// Recall from the history: Up, Down, Page Up, Page Down, across the ring's
// wrap, and the screen wiped of the line that the recall replaces.
TEST(entry_editor_test, history_recall) {
    const std::vector<std::string> three{"11", "22", "33"};
    std::vector<std::string> twelve;
    for (int i = 101; i <= 112; ++i) twelve.push_back(std::to_string(i));
    const std::string down8 = down + down + down + down + down + down + down + down;
    const std::string e1 = recalls({"33", "22", "11", "11", "22"});
    const std::string e2 = recalls({"33", "22", "11", "22", "33", "33"});
    const std::string e3 = recalls({"112", "111", "111"});
    const std::string e4 = recalls({"104", "105", "106", "107", "108", "109", "110", "110"});
    const std::vector<editor_case> cases = {
        // clang-format off
        {"up four times, down once", 1, three, up + up + up + up + down, "22", e1},
        {"up to the oldest, down past the newest", 1, three, up + up + up + down + down + down, "33", e2},
        {"first down", 1, three, down, "33", same_as_line},
        {"page up", 1, three, page_up, "11", same_as_line},
        {"page down", 1, three, page_down, "33", same_as_line},
        {"wrapped: up", 1, twelve, up, "112", same_as_line},
        {"wrapped: up three times", 1, twelve, up + up + up, "111", e3},
        {"wrapped: down", 1, twelve, down, "104", same_as_line},
        {"wrapped: down to the top", 1, twelve, down8, "110", e4},
        {"wrapped: page up", 1, twelve, page_up, "111", same_as_line},
        {"wrapped: page down", 1, twelve, page_down, "110", same_as_line},
        {"recall over a longer line, cursor in its middle", 1, {"12"}, "34567" + left + left + left + up, "12",
         "34567\b\b\b" "\b\b" "     \b\b\b\b\b" "12"},
        {"a recalled line keeps what the mode refuses", 1, {"(1+2)"}, up, "(1+2)", same_as_line},
        {"a recalled line can be edited", 1, {"123"}, up + left + backspace, "13", "123\b" "\b3 \b\b"},
        // clang-format on
    };
    for (const auto &c : cases) check(c);
}

// The editing keys in every form that terminals send: xterm's normal and
// application cursor modes, tmux, screen and the Linux console, rxvt, with
// and without a modifier.  Each form acts like xterm's, consumes its whole
// sequence (no "~", letter or digit reaches the line, also in the modes that
// accept A, d or Q), function keys and Insert do nothing at all, and a byte
// that turns out neither to continue nor to end a sequence is handled as a
// key of its own.
TEST(entry_editor_test, key_forms) {
    std::vector<editor_case> cases;
    for (const key_form &f : key_forms) {
        for (const int mode : {1, 2, 3, 4, 5, 6, 7}) {
            const auto scene = key_scene_for(f.key);
            cases.push_back({f.name, mode, scene.history, scene.before + std::string{f.bytes} + scene.after, scene.line,
                             scene.echo});
        }
    }
    const std::vector<editor_case> not_sequences = {
        // clang-format off
        {"ESC [ 1 then Enter ends the entry", 1, {}, "5\x1b[1", "5", same_as_line},
        {"ESC [ 4 then Enter ends the entry", 1, {}, "5\x1b[4", "5", same_as_line},
        {"ESC [ 7 then a prefix", 1, {}, "\x1b[7\xc3\xa9", "2", same_as_line},
        {"ESC [ 8 then ESC [ A", 1, {"9"}, "\x1b[8" + up, "9", same_as_line},
        {"ESC [ 1 ; 5 then DEL", 1, {}, "12\x1b[1;5\x7f", "1", "12\b \b"},
        {"ESC O then a byte that ends nothing", 3, {}, "\x1bO" "3", "3", same_as_line},
        {"ESC O then Enter ends the entry", 1, {}, "1\x1bO", "1", same_as_line},
        {"ESC [ 3 then Enter: no Delete", 1, {}, "12" + left + "\x1b[3", "12", "12\b"},
        {"a function key's number is no Delete", 1, {}, "12" + left + "\x1b[34~", "12", "12\b"},
        {"page key: the byte after the digit is dropped", 1, {}, "\x1b[5" "A" "2", "2", same_as_line},
        {"page key: a CR after the digit is dropped", 1, {"7"}, "\x1b[5\r", "7", same_as_line},
        {"ESC [ then Enter is swallowed", 1, {}, "\x1b[\r" "4", "4", same_as_line},
        {"a long parameter is read to its end", 1, {}, "\x1b[1234567890123~" "5", "5", same_as_line},
        {"the modifier of an arrow is no key", 2, {}, "3" + left + "\x1b[1;3D" "m", "m3", "3\b" "33\b\b" "m"},
        // clang-format on
    };
    cases.insert(cases.end(), not_sequences.begin(), not_sequences.end());
    for (const auto &c : cases) check(c);
}

// Entries one after the other on the same history, keys typed ahead
// included.
TEST(entry_editor_test, entries_share_the_history) {
    struct sequence_case {
        const char *name;
        std::string keys;
        std::vector<std::string> lines;
    };
    const std::vector<sequence_case> cases = {
        // clang-format off
        {"keys typed ahead reach the next entries", "12\r34\r" + up + up + "\r", {"12", "34", "12"}},
        // The empty third entry records nothing and keeps the browse position
        // that its recalls left: the fourth entry's Up starts from slot 0.
        {"an empty entry keeps the browse position",
         "11\r22\r" + up + up + backspace + backspace + enter + up + enter, {"11", "22", "", "11"}},
        {"enter on an empty line", enter + "7" + enter, {"", "7"}},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        historique_saisie h = history_of({});
        typed_keys source{c.keys};
        for (const auto &expected : c.lines) {
            const historique_saisie before = h;
            const typed_entry e = type_entry(1, source, h);
            EXPECT_EQ(e.how, entry_end::enter);
            EXPECT_EQ(e.line, expected);
            if (expected.empty()) {
                // Not recorded: the slots and the write index stay.
                EXPECT_EQ(h.indice_ajout, before.indice_ajout);
                EXPECT_EQ(std::memcmp(h.lignes, before.lignes, sizeof h.lignes), 0);
            }
        }
        EXPECT_TRUE(source.rest().empty()) << visible(source.rest());
    }
}

// The input ends: inside a key the entry ends with what was typed, and an
// empty line is not recorded.
TEST(entry_editor_test, end_of_input) {
    struct eof_case {
        const char *name;
        std::string keys;
        std::string line;
    };
    const std::vector<eof_case> cases = {
        {"while typing", "12", "12"},
        {"inside an escape sequence", "3\x1b", "3"},
        {"inside a bracket sequence", "3\x1b[", "3"},
        {"inside a page sequence", "3\x1b[5", "3"},
        {"inside a Home sequence", "3\x1b[1", "3"},
        {"inside an application sequence", "3\x1bO", "3"},
        {"after a prefix", "3\xc3", "3"},
        {"nothing at all", "", ""},
        {"only a prefix", "\xc3", ""},
        {"typed and erased", "1\x7f", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        historique_saisie h = history_of({});
        typed_keys source{c.keys};
        const typed_entry e = type_entry(1, source, h);
        EXPECT_EQ(e.how, entry_end::end_of_input);
        EXPECT_EQ(e.line, c.line);
        EXPECT_EQ(h.indice_ajout, c.line.empty() ? 0 : 1);
        EXPECT_TRUE(source.rest().empty());
    }
}

}  // namespace
