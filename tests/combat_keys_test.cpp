// SPDX-License-Identifier: MIT
// combat's window types every command its command line takes.  The
// characters the commands are made of are found from the command reader
// itself (each character tried in every place of one command of each form)
// and from the dice notation's own table, for the formulas a command takes:
// each needs a key of the fight entry mode, and no key of that mode gives a
// character no command holds.
#include "detail/dice/dice_grammar.hpp"
#include "detail/entry/entry_keys.hpp"
#include "table/regles/commande.hpp"
#include "table/socle/erreur.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace {

using toolkit::detail::fight_mode;
using toolkit::detail::lookup_key;

// One command of each form of the reader, with a formula where one is taken.
constexpr std::array formes{"A",   "A2",   "3A2",  "1n12", "1n1d20+2", "n",   "s",     "1-8",
                            "1+3", "1++4", "-8d6", "1-",   "m",        "1m2", "1m2+3", "1m-2",
                            "1r",  "1g",   "1j",   "1j12", "1i",       "p",   "P",     "1-8d6/2"};

std::optional<table::Commande> lire(const std::string &s) {
    try {
        return table::lire_commande(s);
    } catch (const table::Erreur &) {
        return std::nullopt;
    }
}

bool meme_effet(const table::Commande &a, const table::Commande &b) {
    std::string va = a.valeur, vb = b.valeur;
    for (char &c : va) c = toolkit::detail::ascii_lower(c);
    for (char &c : vb) c = toolkit::detail::ascii_lower(c);
    return a.genre == b.genre && a.c == b.c && a.k == b.k && a.x == b.x && a.duree == b.duree && va == vb;
}

// The commands the reader takes with `c` put in, in place of a character
// or between two, of one command of each form.
std::vector<std::string> porteurs(char c) {
    std::vector<std::string> pris;
    for (const std::string f : formes)
        for (std::size_t i = 0; i <= f.size(); ++i)
            for (const bool remplace : {false, true}) {
                if (remplace && i == f.size()) continue;
                std::string s = f;
                if (remplace)
                    s[i] = c;
                else
                    s.insert(i, 1, c);
                if (lire(s)) pris.push_back(s);
            }
    return pris;
}

// What the fight mode gives for each key byte.
std::vector<char> donnes() {
    std::vector<char> v;
    for (int b = 1; b < 256; ++b)
        if (const char o = lookup_key(static_cast<unsigned char>(b), fight_mode).out; o != 0) v.push_back(o);
    return v;
}

bool a_une_touche(char c) {
    for (const char o : donnes())
        if (o == c) return true;
    return false;
}

TEST(combat_keys, every_character_of_the_commands_has_a_key_with_the_same_effect) {
    for (const std::string f : formes) ASSERT_TRUE(lire(f)) << f;
    int trouves = 0;
    for (int b = 0x20; b < 0x7F; ++b) {
        const char c = static_cast<char>(b);
        const std::vector<std::string> pris = porteurs(c);
        const bool formule = toolkit::detail::dice::formula_character(c);
        if (pris.empty() && !formule) continue;
        ++trouves;
        SCOPED_TRACE(std::string{"character "} + c);
        if (a_une_touche(c)) continue;
        // A letter typed in the other case: the same command, or no key.
        const char autre = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : toolkit::detail::ascii_lower(c);
        ASSERT_NE(autre, c) << "no key gives it";
        ASSERT_TRUE(a_une_touche(autre)) << "no key gives it in either case";
        for (std::string s : pris) {
            const auto attendu = lire(s);
            for (char &x : s)
                if (x == c) x = autre;
            const auto tape = lire(s);
            ASSERT_TRUE(tape && meme_effet(*attendu, *tape)) << s << " typed otherwise than given";
        }
    }
    // The notation's signs and letters, the commands' letters, the digits.
    EXPECT_GT(trouves, 40);
}

TEST(combat_keys, no_key_gives_a_character_no_command_holds) {
    for (const char o : donnes()) {
        if (o == 'q' || o == 'Q') continue;  // the quit key, judged before any command
        EXPECT_TRUE(!porteurs(o).empty() || toolkit::detail::dice::formula_character(o))
            << "the key giving " << o << " types nothing a command takes";
    }
}

// The signs the issue saw dropped, now typed as the command line takes them.
TEST(combat_keys, the_signs_the_window_dropped_are_typed) {
    struct cas {
        const char *touches;
        const char *ligne;
    };
    const cas cases[] = {{"&-&6:\xA9", "1-16/2"},
                         {"-8d6:2", "-8d6/2"},
                         {"&-8d6*2", "1-8d6*2"},
                         {"&-[8d6]", "1-(8d6)"},
                         {"-8d6>|5", "-8d6>=5"}};
    for (const cas &k : cases) {
        std::string tape;
        for (const char *p = k.touches; *p; ++p) {
            const auto e = lookup_key(static_cast<unsigned char>(*p), fight_mode);
            ASSERT_NE(e.out, 0) << k.touches << ": key " << *p << " refused";
            tape += e.out;
        }
        EXPECT_EQ(tape, k.ligne);
        const auto a = lire(tape);
        const auto b = lire(k.ligne);
        ASSERT_TRUE(a && b) << k.ligne;
        EXPECT_TRUE(meme_effet(*a, *b));
    }
}

}  // namespace
