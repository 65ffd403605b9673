// SPDX-License-Identifier: MIT
#include "app/suite.hpp"

#include "toolkit.h"

#ifndef _WIN32
#include <langinfo.h>
#include <unistd.h>
#endif

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tirandelle::suite {

namespace {

// The texts of --version (UTF-8, as every text that reaches the output
// filter); "{}" stands for the program's name.
namespace t {
constexpr std::string_view version_ligne = " (Tirandelle) " TIRANDELLE_VERSION "\n";
constexpr std::string_view version_suite =
    "Copyright © 2026 les développeurs de Tirandelle.\n"
    "Logiciel libre sous licence MIT : vous pouvez le modifier et le redistribuer.\n"
    "Il est fourni sans aucune garantie.\n";
}  // namespace t

std::string_view jeu = "UTF-8";

#ifndef _WIN32

// The converter's name of the locale's set when it is one the suite
// converts to, else nothing (UTF-8 is kept).
std::string_view jeu_converti(std::string_view codeset) {
    if (codeset == "ISO-8859-1") return "ISO-8859-1";
    if (codeset == "ISO-8859-15") return "ISO-8859-15";
    return {};
}

// A stream that writes to a descriptor, UTF-8 converted on the way by the
// toolkit's converter, one character at a time, so that a character the
// set lacks costs only itself ("?").  A character cut between two writes
// waits for its end; bytes that are no UTF-8 pass as they are.
struct Filtre {
    int fd;
    std::string attente;
};

bool ecrire_tout(int fd, const char *p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

std::size_t longueur_utf8(unsigned char c) {
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 1;
}

ssize_t filtre_ecrire(void *cookie, const char *buf, size_t size) {
    auto &f = *static_cast<Filtre *>(cookie);
    f.attente.append(buf, size);
    std::string sortie;
    std::size_t i = 0;
    while (i < f.attente.size()) {
        const auto c = static_cast<unsigned char>(f.attente[i]);
        const std::size_t n = longueur_utf8(c);
        if (n == 1) {
            sortie += static_cast<char>(c);
            ++i;
            continue;
        }
        if (i + n > f.attente.size()) break;  // its end comes with the next write
        std::array<char, 8> source{};
        std::array<char, 16> converti{};
        std::memcpy(source.data(), f.attente.data() + i, n);
        exp_iconv(source.data(), "UTF-8", jeu.data(), converti.data());
        const std::size_t m = std::strlen(converti.data());
        if (m == 1)
            sortie += converti[0];
        else if (std::memcmp(converti.data(), source.data(), n) == 0 && m == n)
            sortie += '?';  // the locale's set lacks it
        else
            sortie.append(converti.data(), m);
        i += n;
    }
    f.attente.erase(0, i);
    if (!ecrire_tout(f.fd, sortie.data(), sortie.size())) return -1;
    return static_cast<ssize_t>(size);
}

// The filters of standard output and error, held here until their stream
// is closed: stdio flushes them at exit after the static destructors have
// run, so they cannot be static objects, and a pointer kept only inside
// the stream would be lost to the leak checker.
std::array<Filtre *, 2> filtres{};

int filtre_fermer(void *cookie) {
    auto *f = static_cast<Filtre *>(cookie);
    // A character never finished is written as it came.
    const bool ok = ecrire_tout(f->fd, f->attente.data(), f->attente.size());
    for (auto &p : filtres)
        if (p == f) p = nullptr;
    delete f;
    return ok ? 0 : -1;
}

FILE *filtre(FILE *origine, int fd, int tampon) {
    std::fflush(origine);
    auto *f = new Filtre{fd, {}};
    for (auto &p : filtres)
        if (p == nullptr) {
            p = f;
            break;
        }
    FILE *flux = fopencookie(f, "w", {nullptr, filtre_ecrire, nullptr, filtre_fermer});
    if (flux == nullptr) {
        delete f;
        return origine;
    }
    std::setvbuf(flux, nullptr, tampon, BUFSIZ);
    return flux;
}

// The set of the user's locale, read from LC_CTYPE alone and then set back
// to C: the program's numbers, sorting and character classes stay as they
// are in every locale.
void choisir_jeu() {
    if (std::setlocale(LC_CTYPE, "") == nullptr) return;
    const std::string codeset = nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, "C");
    const std::string_view converti = jeu_converti(codeset);
    if (converti.empty()) return;
    jeu = converti;
    stdout = filtre(stdout, STDOUT_FILENO, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF);
    stderr = filtre(stderr, STDERR_FILENO, _IONBF);
}
#else
// The Windows console is given UTF-8 by the toolkit itself.
void choisir_jeu() {}
#endif

void ecrire(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); }

}  // namespace

void demarrer(int argc, char *argv[], const Programme &p) {
    choisir_jeu();
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--") break;
        if (a == "--help") {
            p.aide();
        } else if (a == "--version") {
            ecrire(p.nom);
            ecrire(t::version_ligne);
            ecrire(t::version_suite);
        } else {
            continue;
        }
        std::exit(fin_sortie(p.nom));
    }
}

std::string_view jeu_de_caracteres() { return jeu; }

bool couleurs_permises() {
    if (std::getenv("NO_COLOR") != nullptr) return false;
    const char *term = std::getenv("TERM");
    return term == nullptr || std::string_view{term} != "dumb";
}

}  // namespace tirandelle::suite
