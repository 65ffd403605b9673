// SPDX-License-Identifier: MIT
// The table's folder: where a table keeps its files and its live state.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace table {

// The files of a table that come from the package's example data.
inline constexpr std::string_view fichiers_exemple[] = {"regles.toml", "personnages.toml", "etats.toml", "armes.toml"};

// The database of the live state, in the table's folder.
inline constexpr std::string_view nom_base = "combat.sqlite";

// The folder: the option (--table) when given, else $TIRANDELLE_TABLE, else
// $XDG_DATA_HOME/tirandelle, else ~/.local/share/tirandelle.  Throws Erreur
// when none can be found (no HOME).
std::filesystem::path dossier_table(const std::optional<std::string> &option);

// The package's example data: $TIRANDELLE_DONNEES, else the installed
// folder, else the source tree's (for the build tree).  Empty when none
// exists.
std::filesystem::path dossier_donnees();

// Makes the folder ready: created when missing, and each example file it
// lacks copied in (whole or not at all), so that a new table can start a
// fight at once.  Throws Erreur (French) when the folder cannot be made.
void preparer_dossier(const std::filesystem::path &dossier);

}  // namespace table
