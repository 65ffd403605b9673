// SPDX-License-Identifier: MIT
// Calls Erreur as an allocation check would, so that tests can watch the
// fatal error report from outside: what it prints, what it reads and how the
// process ends.
//
//   erreur_driver KIND ERRNO [set] [full]
//     KIND   the kind given to Erreur, or "check": the toolkit's own
//            allocation check, given the block (set) or a null pointer
//     ERRNO  the error number left by the failed call (0: leave it alone)
//     set    ER holds a block, as after a successful allocation
//     full   standard output goes to /dev/full, where every write fails
//
// On the way out, whatever Erreur left unread on standard input is written
// to standard error as rest[...], which shows how many characters the pause
// consumed.
#include "toolkit.h"
#include "detail/fault/fatal.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void report_rest() {
    std::fputs("rest[", stderr);
    for (int c; (c = std::getchar()) != EOF;) std::fputc(c, stderr);
    std::fputs("]\n", stderr);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fputs("usage: erreur_driver KIND ERRNO [set] [full]\n", stderr);
        return 2;
    }
    bool set = false, full = false;
    for (int k = 3; k < argc; ++k) {
        if (std::strcmp(argv[k], "set") == 0) set = true;
        if (std::strcmp(argv[k], "full") == 0) full = true;
    }
    std::atexit(report_rest);
    if (full && std::freopen("/dev/full", "w", stdout) == nullptr) return 3;

    static char block[16];
    if (std::strcmp(argv[1], "check") == 0) {
        ER = nullptr;
        if (const int e = std::atoi(argv[2]); e != 0) errno = e;
        void *const kept = toolkit::detail::checked_allocation(set ? block : nullptr, ER);
        std::puts(kept == block && ER == block ? "returned, ER holds the block" : "returned, ER wrong");
        return 0;
    }
    ER = set ? block : nullptr;
    if (const int e = std::atoi(argv[2]); e != 0) errno = e;
    Erreur(std::atoi(argv[1]));
    std::fputs("returned\n", stdout);
    return 0;
}
