// SPDX-License-Identifier: MIT
// A tool of the suite reduced to its start: startxterm with its own
// arguments, then a record of how it runs, appended to the file named by
// CONSOLE_DRIVER_RECORD (one record per run that gets past startxterm):
//   R<argc>\n  T<stdout is a terminal: 0|1>\n  W<WINDOWID, the window it
//   runs in, or "-">\n  C<len>:<current folder>\n
//   then <len>:<argument>\n for each argument, argv[0] included.
// It also prints "go on:" and its arguments in brackets, so that a terminal
// test sees it running.  Settings, from its environment:
//   CONSOLE_DRIVER_PLAIN     skip startxterm: a plain recorder for the
//                            command text run by a shell
//   CONSOLE_DRIVER_TWICE     call startxterm a second time, as a tool does
//                            that calls it and then draws its banner with Titre
//   CONSOLE_DRIVER_NOTICE_SECONDS  how long a notice file stays
//   CONSOLE_DRIVER_LATE_SECONDS    how long a late window is waited for
//   CONSOLE_DRIVER_FORK      fork first, as a tool that starts a helper
//                            process before its window: the child goes on
//                            (startxterm, the record), the parent waits for
//                            it and ends with its status
//   CONSOLE_DRIVER_GENERATIONS  counts the starts of the program image in
//                            this line of processes; the sixth ends with
//                            status 99 and "loop" instead of going on, so a
//                            program that starts itself again and again is
//                            caught, and stopped
//   CONSOLE_DRIVER_NESTED=keyword|redirect  after the record, start this
//                            program again, as a tool starts another tool:
//                            with "swxterm nested", or with "nested" and its
//                            output going to /dev/null; then wait for it
#include "toolkit.h"
#include "relaunch_delays_for_tests.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern char **environ;

namespace {

void field(std::string &out, std::string_view text) {
    out += std::to_string(text.size());
    out += ':';
    out += text;
    out += '\n';
}

int start_nested(std::string_view mode) {
    unsetenv("CONSOLE_DRIVER_NESTED");  // one level only
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 4;
    self[n] = '\0';
    std::vector<char *> argv{self};
    std::string keyword = "swxterm", nested = "nested";
    if (mode == "keyword") argv.push_back(keyword.data());
    argv.push_back(nested.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (mode == "redirect") posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return 5;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 6;
}

}  // namespace

int main(int argc, char *argv[]) {
    if (const char *count = std::getenv("CONSOLE_DRIVER_GENERATIONS")) {
        const int n = std::atoi(count) + 1;
        if (n > 5) {
            std::fputs("loop\n", stdout);
            return 99;
        }
        setenv("CONSOLE_DRIVER_GENERATIONS", std::to_string(n).c_str(), 1);
    }
    if (const char *seconds = std::getenv("CONSOLE_DRIVER_NOTICE_SECONDS"))
        toolkit::detail::set_notice_lifetime(static_cast<unsigned>(std::atoi(seconds)));
    if (const char *seconds = std::getenv("CONSOLE_DRIVER_LATE_SECONDS"))
        toolkit::detail::set_late_window_grace(static_cast<unsigned>(std::atoi(seconds)));
    if (std::getenv("CONSOLE_DRIVER_FORK") != nullptr) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child < 0) return 7;
        if (child > 0) {
            int status = 0;
            while (waitpid(child, &status, 0) < 0) {}
            return WIFEXITED(status) ? WEXITSTATUS(status) : 8;
        }
    }
    if (std::getenv("CONSOLE_DRIVER_PLAIN") == nullptr) {
        startxterm(argc, argv, "Essai", "F0");
        if (std::getenv("CONSOLE_DRIVER_TWICE") != nullptr) startxterm(argc, argv, "Essai", "F0");
    }

    const char *window = std::getenv("WINDOWID");
    std::string record = "R" + std::to_string(argc) + "\nT" + (isatty(1) ? "1" : "0") + "\nW" +
                         (window != nullptr ? window : "-") + "\nC";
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
    std::fflush(stdout);
    if (const char *mode = std::getenv("CONSOLE_DRIVER_NESTED")) return start_nested(mode);
    return 0;
}
