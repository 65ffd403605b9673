// SPDX-License-Identifier: MIT
// tirandelle: rolls a twenty-sided die ten times, shows the results on one
// line and waits for the player before it ends.
//
// Exit status: 0, or 1 when the results could not be written (a full disk,
// a closed output), which is then said on standard error.

#include "toolkit.h"

#include <cstdio>

namespace {
constexpr int die_faces = 20;
constexpr int rolls = 10;
}  // namespace

int main(int argc, char *argv[]) {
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
