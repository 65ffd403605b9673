// SPDX-License-Identifier: MIT
// The French texts of the system's error numbers and the check of standard
// output (declared in system_error.hpp).

#include "detail/system_error.hpp"

#include "detail/descriptors.hpp"

#include "detail/latin1_text.hpp"

#include "detail/latin1.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstddef>

#if defined(__GLIBC__)
#include <errno.h>  // program_invocation_short_name
#endif

namespace toolkit::detail {

namespace {

// A text of the table, converted at compile time (latin1_text.hpp), in a
// room of one size for all of them.
struct latin1_text {
    static constexpr std::size_t capacity = error_text_size;
    std::array<char, capacity> bytes{};
    std::size_t size = 0;

    template <std::size_t N>
    consteval latin1_text(const char (&utf8)[N])  // NOLINT: implicit on purpose, for the table
        : size{utf8_to_latin1(utf8, N - 1, bytes.data(), capacity)} {}
    constexpr std::string_view view() const { return {bytes.data(), size}; }
};

struct error_entry {
    int number;
    latin1_text text;
};

// Looked up by number, in no order: a number a platform lacks is left out
// of its build.
constexpr error_entry errors[] = {
    {0, "aucune erreur"},
    {ENOSPC, "plus de place sur le disque"},
    {EIO, "erreur d'entrée-sortie"},
    {EPIPE, "plus personne ne lit la sortie"},
    {EBADF, "descripteur fermé ou inutilisable"},
    {EACCES, "permission refusée"},
    {EPERM, "opération non permise"},
    {EROFS, "système de fichiers en lecture seule"},
    {ENOENT, "fichier ou dossier introuvable"},
#ifdef EDQUOT
    {EDQUOT, "quota de disque dépassé"},
#endif
    {EFBIG, "fichier trop gros"},
    {ENOMEM, "mémoire insuffisante"},
    {EINTR, "appel interrompu par un signal"},
    {EAGAIN, "ressource momentanément indisponible"},
    {ENOTDIR, "un élément du chemin n'est pas un dossier"},
    {EISDIR, "c'est un dossier"},
    {EEXIST, "le fichier existe déjà"},
    {ENXIO, "périphérique absent"},
    {ENODEV, "périphérique inconnu"},
    {ENOTTY, "ce n'est pas un terminal"},
    {EINVAL, "argument incorrect"},
    {EMFILE, "trop de fichiers ouverts par le programme"},
    {ENFILE, "trop de fichiers ouverts sur le système"},
    {ENAMETOOLONG, "nom de fichier trop long"},
    {EBUSY, "périphérique ou ressource occupé"},
    {ESPIPE, "déplacement impossible dans un tube"},
    {E2BIG, "liste d'arguments trop longue"},
    {ENOEXEC, "fichier exécutable incorrect"},
    {ECHILD, "aucun processus fils"},
    {EDEADLK, "interblocage évité"},
#ifdef ELOOP
    {ELOOP, "trop de liens symboliques"},
#endif
#ifdef ENODATA
    {ENODATA, "aucune donnée disponible"},
#endif
#ifdef ETIMEDOUT
    {ETIMEDOUT, "délai dépassé"},
#endif
#ifdef ECONNRESET
    {ECONNRESET, "connexion réinitialisée"},
#endif
#ifdef ENOTCONN
    {ENOTCONN, "pas de connexion"},
#endif
};

// No degree sign: the display rule turns only letters into UTF-8, and a
// stray Latin-1 byte would reach a UTF-8 terminal as it is.
constexpr latin1_text generic_text = "erreur système numéro";

}  // namespace

std::string_view error_text(int number, std::span<char, error_text_size> room) noexcept {
    for (const auto &e : errors)
        if (e.number == number) return e.text.view();
    const std::string_view head = generic_text.view();
    std::copy(head.begin(), head.end(), room.begin());
    const int n = std::snprintf(room.data() + head.size(), room.size() - head.size(), " %d", number);
    return {room.data(), head.size() + static_cast<std::size_t>(n > 0 ? n : 0)};
}

namespace {

// The error number of the first failed flush of standard output by the
// toolkit; written by flush_stdout only.
int first_output_error = 0;

}  // namespace

void flush_stdout() noexcept {
    const int saved = errno;
    errno = 0;
    if (std::fflush(stdout) != 0 && first_output_error == 0) first_output_error = errno != 0 ? errno : EIO;
    errno = saved;
}

int output_failure() noexcept {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int flush_errno = errno;
    if (flushed && std::ferror(stdout) == 0) return 0;
    if (!flushed && flush_errno != 0) return flush_errno;
    // An earlier write failed and its data is gone: its number, as noted
    // or as the descriptor still shows it; EIO when nothing tells.
    if (first_output_error != 0) return first_output_error;
    if (const int why = descriptor_failure(fileno(stdout)); why != 0) return why;
    return EIO;
}

int finish_output(std::string_view program) noexcept {
    const int failed = output_failure();
    if (failed == 0) return 0;
    // Room for a program name cut at 200 bytes, the words and the longest
    // error text; no allocation on this path.
    std::array<char, 512> message{};
    std::size_t used = 0;
    const auto append = [&](std::string_view part) {
        part = part.substr(0, std::min(part.size(), message.size() - 1 - used));
        std::copy(part.begin(), part.end(), message.begin() + static_cast<std::ptrdiff_t>(used));
        used += part.size();
    };
    if (!program.empty()) {
        append(program.substr(0, 200));
        append(" : ");
    }
    static constexpr latin1_text cannot_write = "écriture impossible sur la sortie : ";
    append(cannot_write.view());
    std::array<char, error_text_size> room{};
    append(error_text(failed, room));
    append("\n");
    std::array<char, 2 * 512> shown{};
    const std::size_t n = latin1_to_display({message.data(), used}, shown);
    // Said once; nothing comes of a failure here.
    (void)std::fwrite(shown.data(), 1, n, stderr);
    (void)std::fflush(stderr);
    return 1;
}

std::string_view own_program_name() noexcept {
#if defined(__GLIBC__)
    return program_invocation_short_name != nullptr ? program_invocation_short_name : "";
#else
    return {};
#endif
}

}  // namespace toolkit::detail
