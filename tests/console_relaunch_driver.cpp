// A tool of the suite reduced to its start: startxterm with its own
// arguments, then a record of how it runs, appended to the file named by
// CONSOLE_DRIVER_RECORD (one record per run that gets past startxterm):
//   R<argc>\n  T<stdout is a terminal: 0|1>\n  C<len>:<current folder>\n
//   then <len>:<argument>\n for each argument, argv[0] included.
// It also prints "go on:" and its arguments in brackets, so that a terminal
// test sees it running.  With CONSOLE_DRIVER_PLAIN set it skips startxterm:
// a plain recorder for the command text run by a shell.  With
// CONSOLE_DRIVER_TWICE set it calls startxterm a second time, as a tool does
// that calls it and then draws its banner with Titre.
#include "toolkit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void field(std::string &out, std::string_view text) {
    out += std::to_string(text.size());
    out += ':';
    out += text;
    out += '\n';
}

}  // namespace

int main(int argc, char *argv[]) {
    if (std::getenv("CONSOLE_DRIVER_PLAIN") == nullptr) {
        startxterm(argc, argv, "Essai", "F0");
        if (std::getenv("CONSOLE_DRIVER_TWICE") != nullptr) startxterm(argc, argv, "Essai", "F0");
    }

    std::string record = "R" + std::to_string(argc) + "\nT" + (isatty(1) ? "1" : "0") + "\nC";
    char cwd[4096];
    field(record, getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?");
    for (int i = 0; i < argc; ++i) field(record, argv[i]);
    if (const char *path = std::getenv("CONSOLE_DRIVER_RECORD")) {
        const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0 || write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size())) return 3;
        close(fd);
    }

    std::fputs("go on:", stdout);
    for (int i = 1; i < argc; ++i) std::printf("[%s]", argv[i]);
    std::putchar('\n');
    return 0;
}
