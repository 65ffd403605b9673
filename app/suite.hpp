// SPDX-License-Identifier: MIT
// What every program of the suite does first, in one place: the GNU
// options --help and --version, and output in the character set of the
// user's locale.
#pragma once

#include <string_view>

namespace tirandelle::suite {

// A program as its first call knows it: its name (a literal) and what
// prints its usage on standard output (its --aide).
struct Programme {
    const char *nom;
    void (*aide)();
};

// Called first in main, before anything is written.  The locale's
// character set is read (LC_CTYPE of the environment, then C again, so that
// nothing else of the program changes): in a Latin-1 or Latin-9 locale,
// standard output and standard error are converted from the suite's UTF-8
// as they are written, a character the set lacks shown as "?"; in any other
// locale they stay UTF-8.  Then an argument --help (the usage, as --aide
// gives it) or --version (the program, the suite and its version) before
// any "--" is answered on standard output and the program ends, with
// status 0 (1 when the answer could not be written).
void demarrer(int argc, char *argv[], const Programme &p);

// The character set that output takes, as demarrer found it: "UTF-8",
// "ISO-8859-1" or "ISO-8859-15".
std::string_view jeu_de_caracteres();

// Colours and other attributes (bold, dim, reverse) are wished for: not
// with NO_COLOR set, whatever its value, nor on TERM=dumb.
bool couleurs_permises();

}  // namespace tirandelle::suite
