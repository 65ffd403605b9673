// SPDX-License-Identifier: MIT
// The difficulty formulas of the rules, such as "max(10, degats/2)": whole
// numbers, the word degats (the damage taken), + - * / (division rounded
// down), parentheses, max(...) and min(...).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace table {

class FormuleDegats {
public:
    // Reads a formula; on a fault, nullopt and *erreur says why (French).
    static std::optional<FormuleDegats> lire(std::string_view texte, std::string *erreur);

    // The value for that damage (a division by zero gives 0; results stay
    // within +-10^15).
    long long valeur(long long degats) const;

    const std::string &texte() const { return texte_; }

private:
    explicit FormuleDegats(std::string texte) : texte_{std::move(texte)} {}
    std::string texte_;
};

}  // namespace table
