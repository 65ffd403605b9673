// SPDX-License-Identifier: MIT
// Writes its second argument to standard output, then ends with fin_sortie
// under the name given as its first argument ("-" for none).  With a third
// argument, first opens that file and writes "fd N" and a newline on
// standard error: the descriptor a file opened by the program gets.
#include "toolkit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char *argv[]) {
    if (argc < 3) return 2;
    if (argc > 3) {
        const int fd = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string said = "fd " + std::to_string(fd) + "\n";
        if (write(2, said.data(), said.size()) < 0) return 3;
    }
    std::fputs(argv[2], stdout);
    return fin_sortie(std::strcmp(argv[1], "-") == 0 ? nullptr : argv[1]);
}
