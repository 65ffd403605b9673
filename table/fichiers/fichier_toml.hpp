// SPDX-License-Identifier: MIT
// Reading the TOML files people edit, with French errors that name the
// file, the line and the key: for the rules, the roster, the conditions and
// the weapons alike.
#pragma once

#include "table/fichiers/toml.hpp"

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace table {

// One TOML file being read: its name for the messages and its contents.
class FichierToml {
public:
    // Reads and parses the file; throws Erreur ("FICHIER, ligne N : ...")
    // when it cannot be read or does not parse.
    explicit FichierToml(const std::filesystem::path &chemin);
    // Parses a text as if it were that file (tests, fuzzing).
    FichierToml(std::string_view contenu, const std::filesystem::path &chemin);

    const toml::table &racine() const { return racine_; }
    const std::string &nom() const { return nom_; }

    // The fault of one key: "FICHIER, ligne N, clé « K » : quoi".
    [[noreturn]] void refuser(const toml::node &noeud, std::string_view cle, std::string_view quoi) const;
    [[noreturn]] void refuser_ligne(long ligne, std::string_view cle, std::string_view quoi) const;

    // Refuses any key of t not among permises.
    void verifier_cles(const toml::table &t, std::span<const std::string_view> permises) const;

    // A key's value, checked: absent gives nullopt (obligatoire: an error
    // naming the table's line).
    std::optional<std::string> texte(const toml::table &t, std::string_view cle, bool obligatoire = false) const;
    std::optional<long long> entier(const toml::table &t, std::string_view cle, long long minimum, long long maximum,
                                    bool obligatoire = false) const;
    std::optional<bool> booleen(const toml::table &t, std::string_view cle) const;
    // One of the words permitted.
    std::optional<std::string> mot(const toml::table &t, std::string_view cle,
                                   std::span<const std::string_view> permis) const;
    // An integer, or a dice formula of lancer's notation (checked, not
    // rolled), given back as text.
    std::optional<std::string> entier_ou_formule(const toml::table &t, std::string_view cle,
                                                 bool obligatoire = false) const;

    // The tables of an array of tables ([[nom]]); none when absent.
    std::vector<const toml::table *> tables(std::string_view nom) const;

private:
    void manquante(const toml::table &t, std::string_view cle) const;
    std::string nom_;
    toml::table racine_;
};

// The line of a node in its file (0 when unknown).
long ligne_de(const toml::node &noeud);

}  // namespace table
