// A small tool of the suite for the entry tests: runs entry operations one
// after the other, as listed on its command line, and prints each result in
// a form the tests parse.
//
//   entry_driver OP...       each OP is one entry, in order:
//       nomajloc:MODE        the line editor itself, in MODE (any int)
//       chiffre_lettre:Q     Q is the quit flag
//       des:Q attaque:Q calc:Q interpret:Q combattant:Q arme:Q
//                            the six text operations (nomajloc_des, ...)
//       stale_er             no entry: leaves ER non-null, as an earlier
//                            successful allocation would
//       usr1                 no entry: handles SIGUSR1 without restarting
//                            interrupted reads, as a tool watching the
//                            window size might; "u" is printed per signal
//       exit_on_term         no entry: SIGTERM's handler calls exit(3), as
//                            a tool that tidies up before it ends might
//   entry_driver getch       prints every byte as "k<value>" until -1
//   entry_driver getch_lines after each raw byte, reads one ordinary line
//                            with fgets, between two raw reads
//
// Each entry prints "<" before it starts and ">RESULT|" and a newline after
// it, where RESULT is the line (for chiffre_lettre: the number, a colon and
// chfunc).  Bytes outside printable ASCII, the backslash and the bar are
// written as \xHH.  "done" ends a run that went through all its entries.
#include "toolkit.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

void print_escaped(const char *s) {
    for (const unsigned char c : std::string_view{s}) {
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '|') std::putchar(c);
        else std::printf("\\x%02X", c);
    }
}

using text_op = char *(*)(char *, int);

struct named_op {
    std::string_view name;
    text_op op;
};

constexpr named_op text_ops[] = {
    {"des", nomajloc_des},
    {"attaque", nomajloc_attaque},
    {"calc", nomajloc_calc},
    {"interpret", nomajloc_interpret_calc},
    {"combattant", nomajloc_gestion_combattant},
    {"arme", nomajloc_choix_arme},
};

extern "C" void note_usr1(int) {
    static const char mark = 'u';
    (void)!write(1, &mark, 1);
}

extern "C" void exit_3(int) { std::exit(3); }

void handle_usr1() {
    struct sigaction sa {};
    sa.sa_handler = note_usr1;
    sa.sa_flags = 0;  // no SA_RESTART: a waiting read fails with EINTR
    sigemptyset(&sa.sa_mask);
    sigaction(SIGUSR1, &sa, nullptr);
}

int run_getch(bool with_lines) {
    for (;;) {
        const int c = getch();
        std::printf("k%d\n", c);
        std::fflush(stdout);
        if (c == EOF) break;
        if (with_lines) {
            char line[256];
            if (std::fgets(line, sizeof line, stdin) == nullptr) break;
            line[std::strcspn(line, "\n")] = '\0';
            std::printf("l%s\n", line);
            std::fflush(stdout);
        }
    }
    std::puts("done");
    return 0;
}

bool run_entry(std::string_view op) {
    const auto colon = op.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view name = op.substr(0, colon);
    const int arg = std::atoi(op.substr(colon + 1).data());
    char saisie[TOOLKIT_LIGNE_SIZE + 16];
    std::memset(saisie, 0x55, sizeof saisie);  // a guard past the line's 255 bytes

    std::fputs("<", stdout);
    if (name == "nomajloc") {
        const char *r = nomajloc(saisie, arg);
        std::fputs(">", stdout);
        print_escaped(r);
    } else if (name == "chiffre_lettre") {
        const int n = chiffre_lettre(arg);
        std::printf(">%d:", n);
        print_escaped(chfunc);
    } else {
        const named_op *found = nullptr;
        for (const auto &o : text_ops)
            if (o.name == name) found = &o;
        if (found == nullptr) return false;
        char *r = found->op(saisie, arg);
        std::fputs(">", stdout);
        print_escaped(r);
    }
    for (std::size_t i = TOOLKIT_LIGNE_SIZE; i < sizeof saisie; ++i) {
        if (saisie[i] != 0x55) {
            std::fputs("|OVERRUN", stdout);
            break;
        }
    }
    std::fputs("|\n", stdout);
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) return 2;
    const std::string_view first{argv[1]};
    if (first == "getch") return run_getch(false);
    if (first == "getch_lines") return run_getch(true);
    for (int i = 1; i < argc; ++i) {
        if (std::string_view{argv[i]} == "stale_er") {
            static char block[1];
            ER = block;
            continue;
        }
        if (std::string_view{argv[i]} == "usr1") {
            handle_usr1();
            continue;
        }
        if (std::string_view{argv[i]} == "exit_on_term") {
            std::signal(SIGTERM, exit_3);
            continue;
        }
        if (!run_entry(argv[i])) {
            std::fprintf(stderr, "entry_driver: unknown operation %s\n", argv[i]);
            return 2;
        }
    }
    std::puts("done");
    return 0;
}
