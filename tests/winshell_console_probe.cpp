// SPDX-License-Identifier: MIT
// Probe for the code page operations in a real console (Windows build; the
// test runs it under Wine on a pseudo-terminal, where Wine gives it a
// console).  Exit status 0 when accent_redir_dos switched the console to
// code page 1252, annul_accent_redir_dos switched it to 437, and neither
// wrote anything on the screen (the cursor has not moved).  What it found
// goes to standard error, for the test's log.
#include "toolkit.h"

#include "detail/platform/win_api.hpp"

#include <cstdio>

namespace {
COORD cursor(HANDLE screen) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(screen, &info);
    return info.dwCursorPosition;
}
}  // namespace

int main() {
    const HANDLE screen = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(screen, &mode)) {
        std::fputs("no console\n", stderr);
        return 2;
    }
    const COORD start = cursor(screen);
    accent_redir_dos();
    const UINT latin = GetConsoleOutputCP();
    annul_accent_redir_dos();
    const UINT oem = GetConsoleOutputCP();
    const COORD end = cursor(screen);
    const bool silent = start.X == end.X && start.Y == end.Y;
    std::fprintf(stderr, "code page after accent_redir_dos %u, after annul_accent_redir_dos %u, %s\n", latin, oem,
                 silent ? "nothing written" : "the cursor moved");
    return latin == 1252 && oem == 437 && silent ? 0 : 1;
}
