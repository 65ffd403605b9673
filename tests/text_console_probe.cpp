// SPDX-License-Identifier: MIT
// Probe for the display conversion in a real console (Windows build; the
// tests run it under Wine on a pseudo-terminal, where Wine gives it a
// console).  It writes through the toolkit and reads back the characters
// that the console's cells hold, so what is checked is what the user sees.
//
//   text_console_probe          putsacc, acc and Titre in code pages 1252
//                               (set by accent_redir_dos), 437 (set back by
//                               annul_accent_redir_dos), 850 and 65001
//   text_console_probe erreur   Erreur(1) in code page 1252, with two Enter
//                               keys waiting for its pause
//
// Exit status 0 when everything showed as expected; otherwise 1, and what
// differed goes to standard error at the end.  In the erreur mode the check
// runs on the way out of Erreur's exit, which status 0 then confirms.
#include "toolkit.h"

#include "detail/platform/win_api.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

HANDLE screen;
std::string failures;

constexpr SHORT width = 80;
constexpr SHORT rows_used = 16;

// Blank rows at the top of the screen and put the cursor at its corner, so
// that every check starts there and nothing scrolls.
void start_over() {
    std::fflush(stdout);
    DWORD done = 0;
    FillConsoleOutputCharacterW(screen, L' ', width * rows_used, COORD{0, 0}, &done);
    SetConsoleCursorPosition(screen, COORD{0, 0});
}

std::wstring cells(SHORT row, std::size_t count) {
    std::fflush(stdout);
    std::wstring text(count, L'\0');
    DWORD got = 0;
    ReadConsoleOutputCharacterW(screen, text.data(), static_cast<DWORD>(count), COORD{0, row}, &got);
    text.resize(got);
    return text;
}

std::string code_points(std::wstring_view text) {
    std::string out;
    char one[8];
    for (const wchar_t c : text) {
        std::snprintf(one, sizeof one, " %04X", static_cast<unsigned>(c));
        out += one;
    }
    return out;
}

void expect_row(const char *what, SHORT row, std::wstring_view want) {
    const std::wstring got = cells(row, want.size());
    if (got == want) return;
    failures += std::string{what} + " (code page " + std::to_string(GetConsoleOutputCP()) + "):\n  shown" +
                code_points(got) + "\n  wanted" + code_points(want) + "\n";
}

// A message with Latin-1 letters, lower and upper case, a UTF-8 letter and
// UTF-8 punctuation: dash, apostrophe, euro sign.
constexpr const char *message = "m\xe9moire \xc9t\xe9 \xc3\xa0 \xe2\x80\x94\xe2\x80\x99\xe2\x82\xac";
constexpr std::wstring_view message_shown = L"m\u00e9moire \u00c9t\u00e9 \u00e0 \u2014\u2019\u20ac";

void check_code_page_1252() {
    accent_redir_dos();
    if (GetConsoleOutputCP() != 1252) failures += "accent_redir_dos did not set code page 1252\n";

    start_over();
    putsacc(message);
    expect_row("putsacc", 0, message_shown);

    // acc's result printed by the caller through the C runtime.
    start_over();
    char converted[64];
    std::printf("%s", acc("d\xe9s \xe0 jouer", converted));
    expect_row("acc, then printf", 0, L"d\u00e9s \u00e0 jouer");

    // Nine characters shown: 35 blanks before them, 33 after.  The title
    // line is the first that begins with a bar: in an 80-column console each
    // line of 80 wraps before its line feed, which leaves an empty row after
    // it.
    start_over();
    char program[] = "text_console_probe";
    char *const argv[] = {program, nullptr};
    Titre(1, argv, "Essai", "D\xe9s \xe2\x80\x94 \xc3\xa9t\xc3\xa9", "F0");
    SHORT row = 0;
    while (row + 1 < rows_used && cells(row, 1) != L"|") ++row;
    expect_row("the banner's title line", row,
               L"|" + std::wstring(35, L' ') + L"D\u00e9s \u2014 \u00e9t\u00e9" + std::wstring(33, L' ') + L" |");
}

void check_other_code_pages() {
    annul_accent_redir_dos();
    if (GetConsoleOutputCP() != 437) failures += "annul_accent_redir_dos did not set code page 437\n";
    start_over();
    putsacc(message);
    expect_row("putsacc", 0, L"m\u00e9moire \u00c9t\u00e9 \u00e0 ???");

    SetConsoleOutputCP(850);
    start_over();
    putsacc("m\xe9moire \xc9t\xe9 \xc3\xa0");
    expect_row("putsacc", 0, L"m\u00e9moire \u00c9t\u00e9 \u00e0");

    SetConsoleOutputCP(65001);
    start_over();
    putsacc(message);
    expect_row("putsacc", 0, message_shown);
}

// Two presses of Enter, down and up, for the pause to read.
bool type_two_enters() {
    INPUT_RECORD keys[4] = {};
    for (int k = 0; k < 4; ++k) {
        keys[k].EventType = KEY_EVENT;
        keys[k].Event.KeyEvent.bKeyDown = k % 2 == 0;
        keys[k].Event.KeyEvent.wRepeatCount = 1;
        keys[k].Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
        keys[k].Event.KeyEvent.uChar.UnicodeChar = L'\r';
    }
    DWORD written = 0;
    return WriteConsoleInputW(GetStdHandle(STD_INPUT_HANDLE), keys, 4, &written) && written == 4;
}

bool erreur_returned = false;

void check_erreur_on_exit() {
    if (erreur_returned) return;
    // The message begins with a line feed: it stands on the second row, the
    // system's text on the third.
    expect_row("Erreur(1)", 1, L"Erreur d'allocation de m\u00e9moire, la m\u00e9moire vive est insuffisante.");
    expect_row("Erreur(1), the system's text", 2, L"malloc: ");
    std::fputs(failures.c_str(), stderr);
    std::fflush(stderr);
    _exit(failures.empty() ? 0 : 1);
}

}  // namespace

int main(int argc, char **argv) {
    screen = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(screen, &mode)) {
        std::fputs("no console\n", stderr);
        return 2;
    }
    const UINT found = GetConsoleOutputCP();

    if (argc > 1 && std::strcmp(argv[1], "erreur") == 0) {
        accent_redir_dos();
        if (!type_two_enters()) {
            std::fputs("no keys could be typed\n", stderr);
            return 2;
        }
        start_over();
        std::atexit(check_erreur_on_exit);
        ER = nullptr;
        errno = ENOMEM;
        Erreur(1);
        erreur_returned = true;
        std::fputs("Erreur returned\n", stderr);
        return 1;
    }

    check_code_page_1252();
    check_other_code_pages();
    SetConsoleOutputCP(found);
    std::fputs(failures.c_str(), stderr);
    return failures.empty() ? 0 : 1;
}
