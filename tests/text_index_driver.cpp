// SPDX-License-Identifier: MIT
// Runs index_ch on the text and pattern given as arguments and prints the
// count and the positions, so that tests can watch the 51st-occurrence stop,
// which ends the process.
#include "toolkit.h"

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fputs("usage: text_index_driver TEXT PATTERN\n", stderr);
        return 2;
    }
    int positions[TOOLKIT_POSITIONS];
    const int n = index_ch(argv[1], argv[2], positions);
    std::printf("%d:", n);
    for (int k = 0; k < n; ++k) std::printf(" %d", positions[k]);
    std::printf("\n");
    return 0;
}
