// Draws the title banner for the title given in hexadecimal as the first
// argument (so that any byte, none included, can be passed), through Titre
// with an argument vector that holds the program path alone.
#include "toolkit.h"

#include <cstdlib>
#include <string>

int main(int argc, char *argv[]) {
    std::string title;
    const std::string hex = argc > 1 ? argv[1] : "";
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        title += static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16));
    char *const own[] = {argv[0], nullptr};
    Titre(1, own, "Essai", title.c_str(), "F0");
    return 0;
}
