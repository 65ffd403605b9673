// SPDX-License-Identifier: MIT
// A weapon as armes.toml describes it (see armes.hpp for the file): what an
// attack needs of the current weapon and what the weapon chooser ranks.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace table {

enum class type_arme { melee, distance };

struct arme {
    int numero = 0;  // from 1, in the order of the file
    std::string nom;
    type_arme type = type_arme::melee;
    std::string degats;
    int bonus = 0;
    std::optional<std::string> degats_deux_mains;
    std::optional<int> critique;
    std::optional<std::string> portee;
    std::vector<std::string> proprietes;
    std::optional<std::string> notes;
};

}  // namespace table
