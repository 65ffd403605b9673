// SPDX-License-Identifier: MIT
#include "table/base/dossier.hpp"

#include "table/socle/erreur.hpp"
#include "table/socle/textes.hpp"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace table {

namespace fs = std::filesystem;

namespace {

// An unset variable and one set to an empty string both give nullopt, so an empty variable falls
// through to the next choice.
std::optional<std::string> variable(const char *nom) {
    const char *v = std::getenv(nom);
    if (v == nullptr || *v == '\0') return std::nullopt;
    return std::string{v};
}

}  // namespace

fs::path dossier_table(const std::optional<std::string> &option) {
    // An empty option is ignored in the same way as an absent one.
    if (option && !option->empty()) return fs::path{*option};
    if (auto v = variable("TIRANDELLE_TABLE")) return fs::path{*v};
    if (auto v = variable("XDG_DATA_HOME")) return fs::path{*v} / "tirandelle";
    if (auto v = variable("HOME")) return fs::path{*v} / ".local" / "share" / "tirandelle";
    throw Erreur{std::string{textes::pas_de_dossier}};
}

fs::path dossier_donnees() {
    if (auto v = variable("TIRANDELLE_DONNEES")) return fs::path{*v};
    // The first existing directory wins. Passing an error_code makes an unreadable path count as
    // absent instead of throwing.
    for (const char *candidat : {TIRANDELLE_DONNEES_INSTALLEES, TIRANDELLE_DONNEES_SOURCES}) {
        std::error_code ec;
        if (fs::is_directory(candidat, ec)) return fs::path{candidat};
    }
    return {};
}

void preparer_dossier(const fs::path &dossier) {
    std::error_code ec;
    fs::create_directories(dossier, ec);
    // The second test also catches a path that exists but is not a directory. When ec is clear,
    // the message uses pas_un_dossier instead of a system error.
    if (ec || !fs::is_directory(dossier)) {
        throw Erreur{remplir(textes::dossier_impossible,
                             {dossier.string(), ec ? texte_errno(ec.value()) : std::string{textes::pas_un_dossier}})};
    }
    const fs::path donnees = dossier_donnees();
    // With no example data found, the folder is still made but nothing is copied.
    if (donnees.empty()) return;
    for (const std::string_view nom : fichiers_exemple) {
        const fs::path cible = dossier / nom;
        const fs::path source = donnees / nom;
        // An existing file is never replaced, so a table's own edits survive. A source that is
        // missing is simply skipped.
        if (fs::exists(cible, ec) || !fs::exists(source, ec)) continue;
        // Copied beside it, then renamed: a copy cut short never stands
        // as the table's file.
        const fs::path provisoire = dossier / (std::string{nom} + ".copie-" + std::to_string(::getpid()));
        fs::copy_file(source, provisoire, fs::copy_options::overwrite_existing, ec);
        if (!ec) fs::rename(provisoire, cible, ec);
        // If either the copy or the rename fails, the provisional file is removed and the target
        // name is left untouched before throwing.
        if (ec) {
            std::error_code ignore;
            fs::remove(provisoire, ignore);
            throw Erreur{remplir(textes::copie_impossible, {source.string(), cible.string(), texte_errno(ec.value())})};
        }
    }
}

}  // namespace table
