// SPDX-License-Identifier: MIT
#include "toolkit.h"

#include <cstdio>

int main() {
    Init_srand();
    const int roll = NbAlea1b(6);
    char word[32];
    // "d\xe9" is the Latin-1 form of a French word for die, shown in UTF-8.
    std::printf("%s %d\n", acc("d\xe9", word), roll >= 1 && roll <= 6 ? 1 : 0);
    return 0;
}
