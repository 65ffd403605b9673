// Console: pauses, the signature banner and fatal error reports.

#include "toolkit.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

char *ER = nullptr;

extern "C" int Pause(void) {
    std::fputs("...", stdout);
    std::fflush(stdout);  // the prompt must be on screen before the read waits
    return std::getchar();
}

extern "C" void DPause(void) {
    std::fputs("...", stdout);
    std::fflush(stdout);
    // After a line whose newline is still unread, the first read takes that
    // newline and the second waits for the user.  At end of input both
    // return at once.
    (void)std::getchar();
    (void)std::getchar();
}

extern "C" int Fuck(void) {
    static constexpr const char *art[] = {
        "       ___  ",
        "      |   |  ",
        "      |\\_/|  ",
        " _____|   |__",
        "|  |  |   |  |",
        "|            |",
        "\\           /",
        " \\         /",
        "  |       |                         Par Orvu",
    };
    std::putchar('\n');
    for (const char *line : art) std::puts(line);
    return Pause();
}

extern "C" void Erreur(int type) {
    if (ER != nullptr) return;
    // The error number of the call that failed, kept before the message is
    // written: a failed write (full disk, closed pipe) would replace it and
    // the report would name the wrong failure.
    const int failure = errno;
    switch (type) {
    case 1:
        putsacc("\nErreur d'allocation de m\xe9moire, la m\xe9moire vive est insuffisante.\n");
        std::fflush(stdout);
        errno = failure;
        std::perror("malloc");
        break;
    case 2:
        putsacc("\nErreur lors de la saisie au clavier.\n");
        std::fflush(stdout);
        errno = failure;
        std::perror("gets");
        break;
    default:
        break;
    }
    DPause();
    std::exit(1);
}
