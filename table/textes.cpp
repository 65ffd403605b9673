// SPDX-License-Identifier: MIT
#include "table/textes.hpp"

#include <cerrno>
#include <cstring>
#include <utility>

namespace table {

// Walks the model once, copying each character; a "{}" takes the next value. A "{}" left once the
// values run out stays as written, and values past the last "{}" are dropped: remplir("{} : {}",
// {"x"}) gives "x : {}".
std::string remplir(std::string_view modele, std::initializer_list<std::string_view> valeurs) {
    std::string r;
    r.reserve(modele.size() + 32);
    auto v = valeurs.begin();
    for (std::size_t i = 0; i < modele.size(); ++i) {
        // The bound check keeps a lone '{' at the end from reading past the model.
        if (modele[i] == '{' && i + 1 < modele.size() && modele[i + 1] == '}' && v != valeurs.end()) {
            r += *v++;
            ++i;
        } else {
            r += modele[i];
        }
    }
    return r;
}

std::string texte_errno(int numero) {
    // Searched in order; only these numbers get a French text of their own.
    static constexpr std::pair<int, std::string_view> connus[] = {
        {ENOSPC, "disque plein"},
        {EDQUOT, "quota disque dépassé"},
        {EACCES, "permission refusée"},
        {EPERM, "opération non permise"},
        {EROFS, "système de fichiers en lecture seule"},
        {ENOENT, "fichier ou dossier introuvable"},
        {ENOTDIR, "un élément du chemin n'est pas un dossier"},
        {EISDIR, "c'est un dossier"},
        {EEXIST, "le fichier existe déjà"},
        {EIO, "erreur d'entrée-sortie"},
        {ENAMETOOLONG, "nom trop long"},
        {EPIPE, "tube fermé"},
        {ENOMEM, "mémoire insuffisante"},
    };
    for (const auto &[n, texte] : connus)
        if (n == numero) return std::string{texte};
    // Any other number: its value and the C library's own text, which need not be French.
    return "erreur système " + std::to_string(numero) + " (" + std::strerror(numero) + ")";
}

}  // namespace table
