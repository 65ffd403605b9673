// SPDX-License-Identifier: MIT
// The line editor's key tables: what each key byte gives in each entry mode.
//
// The tables are indexed [mode - 1][byte], the byte being the one left after
// the two-byte rule (0xC3 X and 0xC2 X are looked up as X alone, with
// 0xC2 0xA7 turned into 0xA6), so an accented letter is found whichever
// prefix it came with, or with none.  CR, ESC and DEL are editing keys that
// the editor handles before it looks a byte up, so they are not listed here.
//
// The point of the tables: on a French AZERTY keyboard the digits need Shift,
// so the unshifted signs of the top row (and the accented capitals that Caps
// Lock gives on those keys) are taken as the digits, and the signs that share
// a key with an operator become that operator, in the modes that want it.
#pragma once

#include "detail/text/ascii.hpp"
#include "detail/dice/dice_grammar.hpp"

#include <array>
#include <cstddef>
#include <string_view>

namespace toolkit::detail {

inline constexpr int entry_mode_count = 7;
// The formula mode, the dice notation whole: an eighth column of the
// tables, reached only through nomajloc_formule (mode numbers outside 1 to
// 7 stay the number mode for callers of nomajloc).
inline constexpr int formula_mode = 8;
// The fight mode, combat's commands with their formulas: a ninth column,
// reached only through nomajloc_combat.  Mode 6 stays as it was for its
// own callers.
inline constexpr int fight_mode = 9;
inline constexpr int key_table_modes = 9;

// What one key byte gives in one mode.
struct key_entry {
    char out = 0;           // the character inserted; 0 when the key is ignored
    bool at_start = false;  // accepted only while the cursor is at the start of the line
};

using mode_row = std::array<key_entry, key_table_modes>;
using key_table = std::array<std::array<key_entry, 256>, key_table_modes>;

namespace keys {

constexpr key_entry as(char c) { return {c, false}; }
constexpr key_entry at_start(char c) { return {c, true}; }
inline constexpr key_entry no{};

constexpr mode_row every_mode(char c) {
    mode_row r{};
    for (auto &e : r) e = as(c);
    return r;
}

// One line of the tables: the bytes that behave alike, then what they give in
// modes 1 to 7 (number, dice, attack, calculator, expression, combatant,
// weapon), in the formula mode and in the fight mode.
//
// The formula mode takes every sign of the dice notation from the key that
// gives it.  Two keys of the top row carry both a digit and a sign of the
// notation: "(" (5) and "-" (6).  There they give the sign, so that
// parentheses and minus signs can be typed at all; 5 and 6 come with Shift
// or from the keypad, like every digit.  The "=" key gives "=" (a pool
// counting equal dice) and Shift gives "+"; ":" (unshifted "/" key) gives
// "/"; "ù" (unshifted "%" key) gives "%"; "," gives "," (between the
// items of a group and the values of min( , ) and max( , )); the signs on
// their own keys (! * < > ^ # and { } with AltGr) are themselves.  Letters of the notation come in either
// case, as lower case.  Any other key is refused with a bell.  After a "#",
// the label, every printable key is taken as typed.
//
// The fight mode types every command of combat and every formula a command
// takes.  Each key mode 6 maps gives what it gives there (so "(" is 5 and
// "=" is +, as a game master used to mode 6 types them); every other key
// gives what it gives in the formula mode, and the few signs left without
// a key take a spare one: "[" and "]" give "(" and ")", "|" gives "=".  The
// letters of the commands alone (g, j) come in either case.  P and p stay
// apart (redo, undo).  Any other key is refused with a bell.
struct row {
    std::string_view bytes;
    mode_row by_mode;
};

inline constexpr row rows[] = {
    // The same in every mode.  Digits typed with Shift or on the keypad, and
    // the unshifted top row: & é " ' ( - è _ ç à for 1 to 0 (5 and 6 differ by
    // mode, below).  É È Ç À are what Caps Lock gives on the same keys.
    // (modes 1 to 7, then the formula mode and the fight mode)
    {"0", every_mode('0')},
    {"1", every_mode('1')},
    {"2", every_mode('2')},
    {"3", every_mode('3')},
    {"4", every_mode('4')},
    {"5", every_mode('5')},
    {"6", every_mode('6')},
    {"7", every_mode('7')},
    {"8", every_mode('8')},
    {"9", every_mode('9')},
    {"&", every_mode('1')},
    {"\xA9\x89", every_mode('2')},  // é É
    {"\"", every_mode('3')},
    {"'", every_mode('4')},
    {"\xA8\x88", every_mode('7')},  // è È
    {"_", every_mode('8')},
    {"\xA7\x87", every_mode('9')},  // ç Ç (a lone 0xA7 counts as ç, not §)
    {"\xA0\x80", every_mode('0')},  // à À
    {"Q", every_mode('Q')},         // the quit key: kept as typed, judged by the caller
    {"q", every_mode('q')},

    //                      1         2              3         4         5         6         7        formula  fight
    {"(", {as('5'), as('5'), as('5'), as('('), as('('), as('5'), as('5'), as('('), as('5')}},
    {"-", {as('6'), as('6'), as('-'), as('-'), as('-'), as('-'), as('6'), as('-'), as('-')}},
    {" ", {no, as(' '), no, no, no, no, no, as(' '), as(' ')}},
    {"+", {no, no, as('+'), as('+'), as('+'), as('+'), no, as('+'), as('+')}},
    {"=", {no, no, as('+'), as('+'), as('+'), as('+'), no, as('='), as('+')}},
    {"/:\\", {no, no, as('/'), as('/'), as('/'), no, no, as('/'), as('/')}},
    {",", {no, no, no, as('.'), as('.'), no, no, as(','), as(',')}},
    {".;?", {no, no, no, as('.'), as('.'), no, no, no, no}},
    {"*\xB5", {no, no, as('*'), as('*'), as('*'), no, no, as('*'), as('*')}},  // * and µ
    {")\xB0", {no, no, no, as(')'), as(')'), no, no, as(')'), as(')')}},       // ) and °
    {"!\xA6", {no, no, no, as('!'), no, no, no, as('!'), as('!')}},            // ! and § (as 0xA6), ¦
    {"Aa", {no, no, as('A'), no, no, as('A'), as('a'), as('a'), as('A')}},
    {"Dd", {no, as('d'), no, no, no, as('d'), as('d'), as('d'), as('d')}},
    {"Ee", {no, no, no, as('E'), no, no, no, as('e'), as('e')}},
    {"Ff", {no, no, no, as('F'), no, no, no, as('f'), as('f')}},
    {"M", {no, at_start('m'), no, no, no, as('M'), as('m'), as('m'), as('M')}},
    {"m", {no, at_start('m'), no, no, no, as('m'), as('m'), as('m'), as('m')}},
    {"S", {no, no, no, no, no, as('S'), at_start('s'), as('s'), as('S')}},
    {"s", {no, no, no, no, no, as('s'), at_start('s'), as('s'), as('s')}},
    {"N", {no, no, no, no, no, as('N'), no, as('n'), as('N')}},
    {"n", {no, no, no, no, no, as('n'), no, as('n'), as('n')}},
    {"P", {no, no, no, no, no, as('P'), no, as('p'), as('P')}},
    {"p", {no, no, no, no, no, as('p'), no, as('p'), as('p')}},
    {"R", {no, no, no, no, no, as('R'), no, as('r'), as('R')}},
    {"r", {no, no, no, no, no, as('r'), no, as('r'), as('r')}},
    // The formula mode alone.
    {"Bb", {no, no, no, no, no, no, no, as('b'), as('b')}},
    {"Cc", {no, no, no, no, no, no, no, as('c'), as('c')}},
    {"Hh", {no, no, no, no, no, no, no, as('h'), as('h')}},
    {"Ii", {no, no, no, no, no, no, no, as('i'), as('i')}},
    {"Kk", {no, no, no, no, no, no, no, as('k'), as('k')}},
    {"Ll", {no, no, no, no, no, no, no, as('l'), as('l')}},
    {"Oo", {no, no, no, no, no, no, no, as('o'), as('o')}},
    {"Tt", {no, no, no, no, no, no, no, as('t'), as('t')}},
    {"Uu", {no, no, no, no, no, no, no, as('u'), as('u')}},
    {"Xx", {no, no, no, no, no, no, no, as('x'), as('x')}},
    {"%\xB9", {no, no, no, no, no, no, no, as('%'), as('%')}},  // % and ù (as 0xB9)
    {"<", {no, no, no, no, no, no, no, as('<'), as('<')}},
    {">", {no, no, no, no, no, no, no, as('>'), as('>')}},
    {"^", {no, no, no, no, no, no, no, as('^'), as('^')}},
    {"#", {no, no, no, no, no, no, no, as('#'), as('#')}},
    {"{", {no, no, no, no, no, no, no, as('{'), as('{')}},
    {"}", {no, no, no, no, no, no, no, as('}'), as('}')}},
    // The fight mode alone.
    {"Gg", {no, no, no, no, no, no, no, no, as('g')}},
    {"Jj", {no, no, no, no, no, no, no, no, as('j')}},
    {"[", {no, no, no, no, no, no, no, no, as('(')}},
    {"]", {no, no, no, no, no, no, no, no, as(')')}},
    {"|", {no, no, no, no, no, no, no, no, as('=')}},
};

// Editing keys, handled before the tables: they must never appear in them.
inline constexpr std::string_view editing_bytes{"\r\x1B\x7F"};

constexpr key_table build() {
    key_table t{};
    std::array<bool, 256> listed{};
    for (const row &r : rows) {
        for (const char ch : r.bytes) {
            const auto b = static_cast<unsigned char>(ch);
            // A byte listed twice, or an editing key listed, is a mistake in
            // the rows above; throwing here stops the build.
            if (listed[b] || editing_bytes.find(ch) != std::string_view::npos)
                throw "key table: byte listed twice or editing key listed";
            listed[b] = true;
            for (std::size_t m = 0; m < key_table_modes; ++m) t[m][b] = r.by_mode[m];
        }
    }
    return t;
}

}  // namespace keys

inline constexpr key_table key_tables = keys::build();

// What `byte` gives in `mode` (1 to 7, formula_mode or fight_mode); any other mode is
// the number mode.
constexpr key_entry lookup_key(unsigned char byte, int mode) {
    if (mode < 1 || mode > key_table_modes) mode = 1;
    return key_tables[static_cast<std::size_t>(mode - 1)][byte];
}

// Every character of the dice notation has a key in the formula mode: the
// notation's table (detail/dice/dice_grammar.hpp) is the reference.
constexpr bool formula_keys_complete() {
    for (int c = 1; c < 256; ++c) {
        if (!dice::formula_character(static_cast<char>(c))) continue;
        const char wanted = ascii_lower(static_cast<char>(c));
        bool found = false;
        for (int b = 0; b < 256 && !found; ++b)
            found = key_tables[formula_mode - 1][static_cast<std::size_t>(b)].out == wanted;
        if (!found) return false;
    }
    return true;
}
static_assert(formula_keys_complete(), "a sign of the dice notation has no key in the formula mode");

}  // namespace toolkit::detail
