// SPDX-License-Identifier: MIT
// What the weapon tools (attaque, armes) share: their options, their
// checked output, the table's data they read, the lines of a stream.
#pragma once

#include "table/armes.hpp"
#include "table/dossier.hpp"
#include "table/erreur.hpp"
#include "table/regles.hpp"
#include "table/textes.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace outil {

constexpr int statut_ok = 0;
constexpr int statut_echec = 1;
constexpr int statut_refus = 2;

// The shared texts (UTF-8); "{}" stands for each value, in order.
namespace t {
constexpr std::string_view option_inconnue = "option inconnue « {} » ({} --aide pour l'aide)";
constexpr std::string_view option_valeur = "l'option {} attend une valeur";
constexpr std::string_view graine = "graine incorrecte « {} » (un nombre de 0 à 4294967295)";
constexpr std::string_view sortie = "la sortie ne peut pas être écrite : {}";
constexpr std::string_view refusee = "entrée « {} » refusée : {}";
constexpr std::string_view refusee_position = "entrée « {} » refusée en position {} : {}";
constexpr std::string_view ligne_trop_longue = "ligne trop longue (254 caractères au plus) : ignorée";
constexpr std::string_view erreur = "Erreur : ";
}  // namespace t

// The program's name, for its messages ("attaque : ..."); set once in main.
inline std::string_view nom_programme = "outil";

inline void dire_erreur(std::string_view s) {
    std::fprintf(stderr, "%.*s : %.*s\n", static_cast<int>(nom_programme.size()), nom_programme.data(),
                 static_cast<int>(s.size()), s.data());
}

// Every write to standard output is checked: a failure ends the program
// with a French message and status 1 (what was committed stays).
[[noreturn]] inline void sortie_perdue(int numero) {
    dire_erreur(table::remplir(t::sortie, {table::texte_errno(numero != 0 ? numero : EIO)}));
    std::_Exit(statut_echec);
}
inline void ecrire(std::string_view s) {
    if (s.empty()) return;
    errno = 0;
    if (std::fwrite(s.data(), 1, s.size(), stdout) != s.size()) sortie_perdue(errno);
}
inline void ligne(std::string_view s) {
    ecrire(s);
    ecrire("\n");
}
inline void vider() {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) sortie_perdue(errno);
}

struct Options {
    std::optional<std::string> dossier;
    std::optional<unsigned> graine;
    bool json = false;
    bool aide = false;
    bool fenetre = false;  // started with the relaunch keyword: the session in its window
    std::vector<std::string> entrees;
};

inline bool lire_graine(std::string_view texte, unsigned &graine) {
    if (texte.empty() || texte.size() > 10) return false;
    unsigned long long v = 0;
    for (const char c : texte) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v > 4294967295ull) return false;
    graine = static_cast<unsigned>(v);
    return true;
}

// Reads the command line; none after saying what is wrong.  Arguments that
// do not start with "--" are entries (an attack may start with "-": -A5/15);
// "--" alone makes every later argument an entry.
inline std::optional<Options> lire_options(int argc, char *argv[], bool avec_graine) {
    Options o;
    o.fenetre = argc > 1 && std::strcmp(argv[1], "swxterm") == 0;
    bool fin_options = false;
    for (int i = o.fenetre ? 2 : 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        auto valeur = [&](std::string_view nom) -> std::optional<std::string> {
            if (a.size() > nom.size() && a.starts_with(nom) && a[nom.size()] == '=')
                return std::string{a.substr(nom.size() + 1)};
            if (a == nom && i + 1 < argc) return std::string{argv[++i]};
            dire_erreur(table::remplir(t::option_valeur, {nom}));
            return std::nullopt;
        };
        if (fin_options || (!a.starts_with("--") && a != "-h")) {
            o.entrees.emplace_back(a);
        } else if (a == "--") {
            fin_options = true;
        } else if (a == "-h" || a == "--aide") {
            o.aide = true;
        } else if (a == "--table" || a.starts_with("--table=")) {
            o.dossier = valeur("--table");
            if (!o.dossier) return std::nullopt;
        } else if (avec_graine && (a == "--graine" || a.starts_with("--graine="))) {
            const auto v = valeur("--graine");
            if (!v) return std::nullopt;
            unsigned g = 0;
            if (!lire_graine(*v, g)) {
                dire_erreur(table::remplir(t::graine, {*v}));
                return std::nullopt;
            }
            o.graine = g;
        } else if (a == "--json") {
            o.json = true;
        } else {
            dire_erreur(table::remplir(t::option_inconnue, {a, nom_programme}));
            return std::nullopt;
        }
    }
    return o;
}

// The table's files that the weapon tools read, read again at each entry:
// a file edited in the meantime counts from the next one.
struct Donnees {
    table::Regles regles;
    table::regles_attaque attaque;
    std::vector<table::arme_prete> armes;

    explicit Donnees(const std::filesystem::path &dossier)
        : regles{table::lire_regles(dossier / "regles.toml")}, attaque{table::regles_d_attaque(regles)} {
        // A table without a weapons file has no weapons: attacks still go,
        // with damage typed by hand.
        std::error_code ec;
        const auto fichier = dossier / "armes.toml";
        if (std::filesystem::exists(fichier, ec)) armes = table::lire_armes(fichier, attaque);
    }

    const table::arme_prete *arme(std::optional<int> numero) const {
        if (!numero || *numero < 1 || *numero > static_cast<int>(armes.size())) return nullptr;
        return &armes[static_cast<std::size_t>(*numero - 1)];
    }
};

// A refused entry, with the place of the fault when there is one.
inline std::string refus(std::string_view entree, const table::erreur_saisie &e) {
    if (e.position > 0) return table::remplir(t::refusee_position, {entree, std::to_string(e.position), e.message});
    return table::remplir(t::refusee, {entree, e.message});
}

// Entries come one a line from a pipe or a file.  Any other standard input
// (a terminal, or /dev/null as a desktop menu gives) means the session in
// the window, which startxterm opens when the output is no terminal.
inline bool entrees_en_flux() {
    struct stat st {};
    if (isatty(STDIN_FILENO) || fstat(STDIN_FILENO, &st) != 0) return false;
    return S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode) || S_ISSOCK(st.st_mode);
}

// Standard input a pipe or a file: f(line) for each line, without its LF or
// CR LF, until the end of input or a line "q".  Lines longer than an entry
// are refused with a message.
template <class F>
void chaque_ligne(F &&f) {
    char *tampon = nullptr;
    std::size_t taille = 0;
    ssize_t lu = 0;
    while ((lu = ::getline(&tampon, &taille, stdin)) >= 0) {
        std::string_view l{tampon, static_cast<std::size_t>(lu)};
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.remove_suffix(1);
        if (l == "q" || l == "Q") break;
        if (l.size() >= 255) {
            dire_erreur(t::ligne_trop_longue);
            continue;
        }
        f(l);
    }
    std::free(tampon);
}

}  // namespace outil
