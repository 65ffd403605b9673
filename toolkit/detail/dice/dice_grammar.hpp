// SPDX-License-Identifier: MIT
// The dice notation, written once.  Each row is one sign of the notation:
// the tokens the parser matches for it (letters in either case), and the
// line that the help shows for it (des_grammaire gives those lines to
// programs, lancer's usage prints them, and a test checks that the manual
// pages carry exactly them).  A sign that the parser accepts but that no
// row lists cannot exist: the parser finds its tokens here.
//
// The help lines are written in UTF-8 and stored in Latin-1, like every
// toolkit text (detail/text/latin1_text.hpp).
#pragma once

#include "detail/text/ascii.hpp"
#include "detail/text/latin1_text.hpp"

#include <array>
#include <cstddef>
#include <string_view>

namespace toolkit::detail::dice {

using toolkit::detail::operator""_latin1;

// What a token means.  The parser asks for a token among a set of signs
// allowed where it stands ("d" is the dice after a count and "drop the
// lowest" after the faces; "f" is the Fudge faces after "d" and the
// failures after a pool).
enum class sign : unsigned char {
    dice,         // d
    percent,      // %   (faces)
    fudge,        // F   (faces)
    add,          // +
    subtract,     // -   (also a minus in front of a term)
    multiply,     // *
    divide_down,  // /
    divide_up,    // /^
    open,         // (
    close,        // )
    explode,      // !
    compound,     // !!
    penetrate,    // !p
    reroll,       // r
    reroll_once,  // ro
    keep_high,    // kh k
    keep_low,     // kl
    drop_low,     // dl d s
    drop_high,    // dh
    floor,        // min
    ceiling,      // max
    at_least,     // >=
    above,        // >
    at_most,      // <=
    below,        // <
    equal,        // =
    failures,     // f   (after a pool)
    repeat,       // x   (after the count in front)
    label,        // #
};

struct token {
    std::string_view text;  // lower case
    sign what;
};

// Every token of the notation.  The parser takes the longest one that
// matches among the signs allowed where it stands, so "!!" before "!",
// "kh" before "k", ">=" before ">" need no ordering here.
inline constexpr std::array tokens{
    token{"d", sign::dice},        token{"%", sign::percent},    token{"f", sign::fudge},
    token{"+", sign::add},         token{"-", sign::subtract},   token{"*", sign::multiply},
    token{"/", sign::divide_down}, token{"/^", sign::divide_up}, token{"(", sign::open},
    token{")", sign::close},       token{"!", sign::explode},    token{"!!", sign::compound},
    token{"!p", sign::penetrate},  token{"r", sign::reroll},     token{"ro", sign::reroll_once},
    token{"kh", sign::keep_high},  token{"k", sign::keep_high},  token{"kl", sign::keep_low},
    token{"dl", sign::drop_low},   token{"d", sign::drop_low},   token{"s", sign::drop_low},
    token{"dh", sign::drop_high},  token{"min", sign::floor},    token{"max", sign::ceiling},
    token{">=", sign::at_least},   token{">", sign::above},      token{"<=", sign::at_most},
    token{"<", sign::below},       token{"=", sign::equal},      token{"f", sign::failures},
    token{"x", sign::repeat},      token{"#", sign::label},
};

// The help: one line per row, "  NOTATION      EXAMPLE       MEANING" (the
// example from column 17, the meaning from column 31), each within 79
// columns: a meaning holds at most 49 characters.  Rows follow the order of a formula:
// dice, operators, modifiers after the faces, the count of a pool, then
// what stands around the formula.
struct help_row {
    std::string_view notation;
    std::string_view example;
    std::string_view meaning;  // Latin-1: written "..."_latin1
};

inline constexpr std::array help_rows{
    help_row{"NdM", "3d6", "N dés de M faces (N à 1000, M de 2 à 1000000)"_latin1},
    help_row{"d% dF", "4dF", "dé de 100 faces ; dé Fudge : -1, 0 ou +1"_latin1},
    help_row{"+ -", "2d6+1d4-1", "addition, soustraction ; 1d20 5 = 1d20+5"_latin1},
    help_row{"*", "1d6*10", "multiplication, faite avant + et -"_latin1},
    help_row{"/ /^", "8d6/2", "division arrondie vers le bas, /^ vers le haut"_latin1},
    help_row{"( )", "(1d6+2)*2", "parenthèses autour de toute partie"_latin1},
    help_row{"-", "-1d4+10", "moins devant un terme ou une parenthèse"_latin1},
    help_row{"!", "3d6!", "un dé maximal en ajoute un (100 ajouts au plus)"_latin1},
    help_row{"!!", "3d6!!", "explosion composée : les ajouts font un seul dé"_latin1},
    help_row{"!p", "3d6!p", "pénétrante : chaque ajout compte 1 de moins"_latin1},
    help_row{"!>=N", "5d10!>=8", "seuil après !, !! ou !p : >=, >, <=, < ou ="_latin1},
    help_row{"rN roN", "2d6r1", "relance un dé à N ou moins ; ro : une fois"_latin1},
    help_row{"khN kN klN", "2d20kh", "garde les N plus hauts (kl : plus bas), 1 sans N"_latin1},
    help_row{"dlN dN sN dhN", "4d6d1", "écarte les N plus bas (dh : plus hauts), 1 sans N"_latin1},
    help_row{"minN maxN", "4d6min2", "un dé sous N (au-dessus de N) compte N"_latin1},
    help_row{">=T >T", "10d10>=8", "compte les dés à T ou plus (au-dessus de T)"_latin1},
    help_row{"<=T <T =T", "6d6<=2", "compte les dés à T ou moins, sous T, égaux à T"_latin1},
    help_row{"fT", "10d10>=8f1", "après un compte : ôte les dés à T ou moins"_latin1},
    help_row{"Kx", "6x4d6kh3", "la formule K fois, une ligne chacune (K <= 1000)"_latin1},
    help_row{"# texte", "1d20+5 # épée"_latin1, "libellé montré avec le lancer"_latin1},
};

// Every character that a formula can hold outside a label: the tokens'
// (both cases of each letter), the digits and the blanks.  The formula
// entry mode takes these keys.
constexpr bool formula_character(char c) {
    if (is_digit(c) || c == ' ') return true;
    const char lower = ascii_lower(c);
    for (const token &t : tokens)
        for (const char k : t.text)
            if (k == lower) return true;
    return false;
}

}  // namespace toolkit::detail::dice
