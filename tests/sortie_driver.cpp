// SPDX-License-Identifier: MIT
// Writes its second argument to standard output, then ends with fin_sortie
// under the name given as its first argument ("-" for none).
#include "toolkit.h"

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[]) {
    if (argc < 3) return 2;
    std::fputs(argv[2], stdout);
    return fin_sortie(std::strcmp(argv[1], "-") == 0 ? nullptr : argv[1]);
}
