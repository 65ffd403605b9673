// SPDX-License-Identifier: MIT
// Draws the title banner for the title given in hexadecimal as the first
// argument (so that any byte, none included, can be passed), through Titre
// with an argument vector that holds the program path alone.  With
// "chfunc" as the second argument the title is handed over in chfunc, the
// buffer that Titre converts it into.
#include "toolkit.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

int main(int argc, char *argv[]) {
    std::string title;
    const std::string hex = argc > 1 ? argv[1] : "";
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        title += static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16));
    char *const own[] = {argv[0], nullptr};
    const char *text = title.c_str();
    if (argc > 2 && std::string_view{argv[2]} == "chfunc") {
        std::memcpy(chfunc, title.c_str(), title.size() + 1);
        text = chfunc;
    }
    Titre(1, own, "Essai", text, "F0");
    return 0;
}
