// The line editor and the entry operations fed with arbitrary byte streams:
// every entry must end, and nothing may be written past a 255-byte line, a
// caller's buffer or a history slot.
//
// Each input goes into a fresh pipe put on descriptor 0, so getch reads it
// through the standard input stream as it would read a terminal (a pipe has
// no settings, so nothing is switched).  The first byte picks the operation;
// the rest is typed.  Two CRs are appended: the longest key that can swallow
// a CR (0xC3, ESC "[" "5", then the dropped byte) takes one, so the second
// always ends the entry.  Entries run until the stream is used up; none of
// them meets the end of input with an empty line, which would end the
// process on purpose.  Quitting is never allowed, so q does not end it.
#include "toolkit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using text_op = char *(*)(char *, int);
constexpr text_op text_ops[] = {nomajloc_des,         nomajloc_attaque,
                                nomajloc_calc,        nomajloc_interpret_calc,
                                nomajloc_gestion_combattant, nomajloc_choix_arme};

// A pipe holds this much without a reader.
constexpr std::size_t max_input = 32 * 1024;

void require(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "entry_editor_fuzz: %s\n", what);
        std::abort();
    }
}

void check_line(const char *line) { require(strnlen(line, TOOLKIT_LIGNE_SIZE) < TOOLKIT_LIGNE_SIZE, "line not terminated within 255 bytes"); }

void check_history() {
    require(historique.indice_ajout >= 0 && historique.indice_ajout < TOOLKIT_HISTORIQUE_LIGNES, "indice_ajout");
    require(historique.indice_parcours >= 0 && historique.indice_parcours < TOOLKIT_HISTORIQUE_LIGNES,
            "indice_parcours");
    for (const auto &slot : historique.lignes) check_line(slot);
}

bool feed_stdin(const std::string &bytes) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fds[1], bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    close(fds[1]);
    const bool ok = done == bytes.size() && dup2(fds[0], 0) == 0;
    close(fds[0]);
    std::clearerr(stdin);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The editor's echo goes nowhere; libFuzzer reports on standard error.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, 1);
        close(null);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0 || size > max_input) return 0;
    const unsigned selector = data[0];
    std::string keys(reinterpret_cast<const char *>(data + 1), size - 1);
    keys += "\r\r";
    if (!feed_stdin(keys)) return 0;

    // Exactly a line's size, so that a write past it is caught.
    const auto saisie = std::make_unique<char[]>(TOOLKIT_LIGNE_SIZE);
    for (;;) {
        const int c = std::getc(stdin);
        if (c == EOF) break;
        std::ungetc(c, stdin);
        const unsigned op = selector % 8;
        if (op == 0) {
            // Any mode number, the ones outside 1..7 included.
            check_line(nomajloc(saisie.get(), static_cast<int>(selector / 8) - 8));
        } else if (op == 1) {
            (void)chiffre_lettre(0);
            check_line(chfunc);
        } else {
            check_line(text_ops[op - 2](saisie.get(), 0));
        }
        check_history();
    }
    std::clearerr(stdin);
    return 0;
}
