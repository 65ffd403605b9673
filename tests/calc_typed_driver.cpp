// SPDX-License-Identifier: MIT
// Evaluates expressions typed at the keyboard, as a tool of the suite does:
//   calc_typed_driver QUITTER [COUNT]
// reads COUNT expressions (default 1) with the quit permission QUITTER and
// prints each result on its own line as "resultat VALUE".
#include "toolkit.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    const int quitter = argc > 1 ? std::atoi(argv[1]) : 0;
    const int count = argc > 2 ? std::atoi(argv[2]) : 1;
    for (int i = 0; i < count; ++i) {
        const float value = interpret_calc("", quitter);
        std::printf("resultat %.9g\n", static_cast<double>(value));
        std::fflush(stdout);
    }
    return 0;
}
