// SPDX-License-Identifier: MIT
// Reads standard input with getsfix, once per size given as an argument,
// and prints each result between brackets; then prints what is left of the
// input, so that tests see exactly what getsfix consumed.
#include "toolkit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char **argv) {
    for (int k = 1; k < argc; ++k) {
        const int size = std::atoi(argv[k]);
        // Room past size, marked, to show that getsfix stays within size.
        std::vector<char> buf(static_cast<std::size_t>(size) + 8, '#');
        // A text that getsfix keeps when input has ended, within size.
        if (size >= 5)
            std::strcpy(buf.data(), "prev");
        else if (size >= 1)
            buf[0] = '\0';
        getsfix(buf.data(), size);
        std::printf("[%s]", buf.data());
        for (std::size_t i = static_cast<std::size_t>(size); i < buf.size(); ++i)
            if (buf[i] != '#') std::printf("(overrun at %zu)", i);
        std::printf("\n");
    }
    std::printf("rest[");
    for (int c; (c = std::getchar()) != EOF;) std::putchar(c);
    std::printf("]\n");
    return 0;
}
