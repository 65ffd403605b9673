// SPDX-License-Identifier: MIT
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
//       history:TEXT         no entry: records TEXT in the history
//       line                 no entry: reads one ordinary line with fgets
//                            and prints it as "l" LINE "|" and a newline
//       application_keys     no entry: asks the terminal for its application
//                            cursor mode (arrows as ESC O A ...)
//   entry_driver getch       prints every byte as "k<value>" until -1
//   entry_driver getch_lines after each raw byte, reads one ordinary line
//                            with fgets, between two raw reads
//   entry_driver job[:FILE] OP...
//                            runs the OPs in a child that is the terminal's
//                            foreground job, the way a shell with job
//                            control runs a command: in a process group of
//                            its own whose parent is in the same session, so
//                            that SIGTSTP, SIGTTIN and SIGTTOU really stop
//                            it (a session leader's own group is orphaned,
//                            and the system discards those stops).  Prints
//                            "job PID" and a newline first; ends as the
//                            child ends.  With FILE, each stop of the child
//                            appends "stopped SIGNAL" and a newline to it,
//                            each continue "continued".
//   entry_driver background_job[:FILE] OP...
//                            the same, the job started in the background
//                            (as with "&"): the terminal stays with the
//                            parent.  SIGUSR1 sent to the parent brings the
//                            job to the foreground and continues it, as a
//                            shell's "fg".
//
// Each entry prints "<" before it starts and ">RESULT|" and a newline after
// it, where RESULT is the line (for chiffre_lettre: the number, a colon and
// chfunc).  Bytes outside printable ASCII, the backslash and the bar are
// written as \xHH.  "done" ends a run that went through all its entries.
#include "toolkit.h"

#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void print_escaped(const char *s) {
    for (const unsigned char c : std::string_view{s}) {
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '|')
            std::putchar(c);
        else
            std::printf("\\x%02X", c);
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

bool run_step(std::string_view op) {
    if (op == "stale_er") {
        static char block[1];
        ER = block;
        return true;
    }
    if (op == "usr1") {
        handle_usr1();
        return true;
    }
    if (op == "exit_on_term") {
        std::signal(SIGTERM, exit_3);
        return true;
    }
    if (op.starts_with("history:")) {
        const std::string text{op.substr(8)};
        ajout_historique(text.c_str());
        return true;
    }
    if (op == "line") {
        char line[256];
        if (std::fgets(line, sizeof line, stdin) == nullptr) line[0] = '\0';
        line[std::strcspn(line, "\n")] = '\0';
        std::printf("l%s|\n", line);
        std::fflush(stdout);
        return true;
    }
    if (op == "application_keys") {
        std::fputs("\x1b[?1h\x1b=", stdout);
        std::fflush(stdout);
        return true;
    }
    return run_entry(op);
}

int run_steps(int first, int argc, char **argv) {
    for (int i = first; i < argc; ++i) {
        if (!run_step(argv[i])) {
            std::fprintf(stderr, "entry_driver: unknown operation %s\n", argv[i]);
            return 2;
        }
    }
    std::puts("done");
    return 0;
}

// The events of a job as its parent sees them, for a test to wait on.
void note_event(const char *events, const char *text) {
    if (events == nullptr) return;
    if (std::FILE *f = std::fopen(events, "a")) {
        std::fputs(text, f);
        std::fclose(f);
    }
}

int run_as_job(bool foreground, const char *events, int argc, char **argv) {
    // The parent takes SIGCHLD (the job stopped, went on or ended) and
    // SIGUSR1 (the test's "fg") one at a time with sigwaitinfo, so that no
    // request can slip in between two waits.
    sigset_t watched, previous;
    sigemptyset(&watched);
    sigaddset(&watched, SIGCHLD);
    sigaddset(&watched, SIGUSR1);
    sigprocmask(SIG_BLOCK, &watched, &previous);
    int go[2];
    if (pipe(go) != 0) return 2;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        close(go[1]);
        setpgid(0, 0);
        char c;
        // Wait until the job is set up: a foreground job must not touch the
        // terminal before it is its own.
        while (read(go[0], &c, 1) < 0 && errno == EINTR) {}
        close(go[0]);
        return run_steps(2, argc, argv);
    }
    close(go[0]);
    setpgid(child, child);
    std::printf("job %d\n", static_cast<int>(child));
    std::fflush(stdout);
    if (foreground) tcsetpgrp(0, child);
    (void)!write(go[1], "g", 1);
    close(go[1]);
    for (;;) {
        const int sig = sigwaitinfo(&watched, nullptr);
        if (sig == SIGUSR1) {
            tcsetpgrp(0, child);
            kill(child, SIGCONT);
            continue;
        }
        if (sig != SIGCHLD) continue;
        int status = 0;
        pid_t r;
        while ((r = waitpid(child, &status, WNOHANG | WUNTRACED | WCONTINUED)) == child) {
            if (WIFSTOPPED(status)) {
                char text[32];
                std::snprintf(text, sizeof text, "stopped %d\n", WSTOPSIG(status));
                note_event(events, text);
            } else if (WIFCONTINUED(status)) {
                note_event(events, "continued\n");
            } else if (WIFEXITED(status)) {
                return WEXITSTATUS(status);
            } else if (WIFSIGNALED(status)) {
                sigprocmask(SIG_SETMASK, &previous, nullptr);
                std::signal(WTERMSIG(status), SIG_DFL);
                raise(WTERMSIG(status));
                return 2;
            }
        }
        if (r < 0 && errno != EINTR) return 2;
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) return 2;
    const std::string_view first{argv[1]};
    if (first == "getch") return run_getch(false);
    if (first == "getch_lines") return run_getch(true);
    for (const bool foreground : {true, false}) {
        const std::string_view name = foreground ? "job" : "background_job";
        if (first == name || (first.starts_with(name) && first[name.size()] == ':'))
            return run_as_job(foreground, first.size() > name.size() ? argv[1] + name.size() + 1 : nullptr, argc, argv);
    }
    return run_steps(1, argc, argv);
}
