// SPDX-License-Identifier: MIT
// The system error texts: the French words for the error numbers and the
// message of a lost output.  Written in UTF-8 and stored in Latin-1
// (converted at compile time, detail/text/latin1_text.hpp), lower case, without
// a final full stop.
#pragma once

#include "detail/text/latin1_text.hpp"

#include <cerrno>
#include <string_view>

namespace toolkit::detail::system_error_texts {

using toolkit::detail::operator""_latin1;

struct error_entry {
    int number;
    std::string_view text;
};

// Looked up by number, in no order: a number a platform lacks is left out
// of its build.
inline constexpr error_entry errors[] = {
    {0, "aucune erreur"_latin1},
    {ENOSPC, "plus de place sur le disque"_latin1},
    {EIO, "erreur d'entrée-sortie"_latin1},
    {EPIPE, "plus personne ne lit la sortie"_latin1},
    {EBADF, "descripteur fermé ou inutilisable"_latin1},
    {EACCES, "permission refusée"_latin1},
    {EPERM, "opération non permise"_latin1},
    {EROFS, "système de fichiers en lecture seule"_latin1},
    {ENOENT, "fichier ou dossier introuvable"_latin1},
#ifdef EDQUOT
    {EDQUOT, "quota de disque dépassé"_latin1},
#endif
    {EFBIG, "fichier trop gros"_latin1},
    {ENOMEM, "mémoire insuffisante"_latin1},
    {EINTR, "appel interrompu par un signal"_latin1},
    {EAGAIN, "ressource momentanément indisponible"_latin1},
    {ENOTDIR, "un élément du chemin n'est pas un dossier"_latin1},
    {EISDIR, "c'est un dossier"_latin1},
    {EEXIST, "le fichier existe déjà"_latin1},
    {ENXIO, "périphérique absent"_latin1},
    {ENODEV, "périphérique inconnu"_latin1},
    {ENOTTY, "ce n'est pas un terminal"_latin1},
    {EINVAL, "argument incorrect"_latin1},
    {EMFILE, "trop de fichiers ouverts par le programme"_latin1},
    {ENFILE, "trop de fichiers ouverts sur le système"_latin1},
    {ENAMETOOLONG, "nom de fichier trop long"_latin1},
    {EBUSY, "périphérique ou ressource occupé"_latin1},
    {ESPIPE, "déplacement impossible dans un tube"_latin1},
    {E2BIG, "liste d'arguments trop longue"_latin1},
    {ENOEXEC, "fichier exécutable incorrect"_latin1},
    {ECHILD, "aucun processus fils"_latin1},
    {EDEADLK, "interblocage évité"_latin1},
#ifdef ELOOP
    {ELOOP, "trop de liens symboliques"_latin1},
#endif
#ifdef ENODATA
    {ENODATA, "aucune donnée disponible"_latin1},
#endif
#ifdef ETIMEDOUT
    {ETIMEDOUT, "délai dépassé"_latin1},
#endif
#ifdef ECONNRESET
    {ECONNRESET, "connexion réinitialisée"_latin1},
#endif
#ifdef ENOTCONN
    {ENOTCONN, "pas de connexion"_latin1},
#endif
};

// No degree sign: the display rule turns only letters into UTF-8, and a
// stray Latin-1 byte would reach a UTF-8 terminal as it is.  Followed by
// the number.
inline constexpr std::string_view generic = "erreur système numéro"_latin1;

// "PROGRAM : " before it, the error's text after it.
inline constexpr std::string_view cannot_write = "écriture impossible sur la sortie : "_latin1;

}  // namespace toolkit::detail::system_error_texts
