// SPDX-License-Identifier: MIT
// tirandelle: rolls a twenty-sided die ten times, shows the results on one
// line and waits for the player before it ends.  --help and --version are
// its only options; any other argument is the window's (swxterm).
//
// Exit status: 0, or 1 when the results could not be written (a full disk,
// a closed output), which is then said on standard error.

#include "app/suite.hpp"
#include "toolkit.h"
#include <tirandelle/latin1_text.hpp>

#include <cstdio>

namespace {
constexpr int die_faces = 20;
constexpr int rolls = 10;

namespace texts {
using tirandelle::operator""_latin1;
constexpr const char *aide[] = {
    "Usage : tirandelle [--help | --version]\n"_latin1.data(),
    "Lance un dé à vingt faces dix fois, affiche les dix résultats sur une ligne\n"_latin1.data(),
    "et attend Entrée. Hors d'un terminal, ou avec swxterm pour premier argument,\n"_latin1.data(),
    "se rouvre dans une fenêtre à lui et y lance les dés.\n"_latin1.data(),
    "\n"_latin1.data(),
    "  --help     affiche cette aide\n"_latin1.data(),
    "  --version  affiche le programme, la suite et sa version\n"_latin1.data(),
    "\n"_latin1.data(),
    "Statut : 0 ; 1 si la sortie ne peut pas être écrite.\n"_latin1.data(),
};
}  // namespace texts

void aide() {
    for (const char *l : texts::aide) putsacc(l);
}

}  // namespace

int main(int argc, char *argv[]) {
    tirandelle::suite::demarrer(argc, argv, {"tirandelle", aide});
    Init_srand();
    // Outside a terminal (or with "swxterm") the program goes on in a white
    // xterm window of its own; the run there starts again from the seeding.
    startxterm(argc, argv, "Tirandelle", "F0");
    for (int i = 0; i < rolls; ++i) std::printf("%d  ", NbAlea1b(die_faces));
    std::putchar('\n');
    Pause();
    // Rolls that never reached anyone are no success: said, status 1.
    return fin_sortie("tirandelle");
}
