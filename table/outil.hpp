// SPDX-License-Identifier: MIT
// What the table's programs (combat, attaque, armes) share: their exit
// statuses, their options, their checked output, the lines of a stream and
// the weapon tools' view of the table's files.
#pragma once

#include "table/armes.hpp"
#include "table/attaque.hpp"
#include "table/dossier.hpp"
#include "table/regles.hpp"

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace table::outil {

inline constexpr int statut_ok = 0;
inline constexpr int statut_echec = 1;
inline constexpr int statut_refus = 2;

// The shared texts (UTF-8); "{}" stands for each value, in order.
namespace t {
inline constexpr std::string_view option_inconnue = "option inconnue « {} » ({} --aide pour l'aide)";
inline constexpr std::string_view option_valeur = "l'option {} attend une valeur";
inline constexpr std::string_view graine = "graine incorrecte « {} » (un nombre de 0 à 4294967295)";
inline constexpr std::string_view refusee = "entrée « {} » refusée : {}";
inline constexpr std::string_view refusee_position = "entrée « {} » refusée en position {} : {}";
inline constexpr std::string_view ligne_trop_longue = "ligne trop longue (254 caractères au plus) : ignorée";
inline constexpr std::string_view erreur = "Erreur : ";
}  // namespace t

// The program's name, for its messages ("attaque : ..."); set once in main,
// to a literal.
inline const char *nom_programme = "outil";

// "PROGRAMME : TEXTE" on standard error.
void dire_erreur(std::string_view texte);

// Every write to standard output is checked: a failure ends the program
// with the toolkit's French message and status 1 (what was committed
// stays).
void ecrire(std::string_view s);
void ligne(std::string_view s);
void vider();

struct Options {
    std::optional<std::string> dossier;
    std::optional<unsigned> graine;
    bool json = false;
    bool aide = false;
    bool fenetre = false;               // started with the relaunch keyword: the session in its window
    std::vector<std::string> drapeaux;  // the program's own options met (--nouveau...)
    std::vector<std::string> entrees;

    bool a(std::string_view drapeau) const;
};

// A seed: 0 to 4294967295 in decimal digits.
std::optional<unsigned> lire_graine(std::string_view texte);

// Reads the command line; none after saying what is wrong.  Arguments that
// do not start with "--" are entries (an attack or a command may start with
// "-": -A5/15, -8d6); "--" alone makes every later argument an entry.
// --graine only when avec_graine; `drapeaux` the program's own options
// without a value.
std::optional<Options> lire_options(int argc, char *argv[], bool avec_graine,
                                    std::initializer_list<std::string_view> drapeaux = {});

// The dice from the seed given, else from the clock.
void semer(const Options &o);

// The table's folder, made with the example data on first use, its files
// checked before anything is done by reading them as D (the data the
// program reads at each entry).  Throws Erreur.
template <class D>
std::filesystem::path table_prete(const std::optional<std::string> &dossier_demande) {
    std::filesystem::path dossier = dossier_table(dossier_demande);
    preparer_dossier(dossier);
    { const D verifiees{dossier}; }
    return dossier;
}

// A refused entry, with the place of the fault when there is one.
std::string refus(std::string_view entree, const erreur_saisie &e);

// Entries come one a line from a pipe or a file.  Any other standard input
// (a terminal, or /dev/null as a desktop menu gives) means the session in
// the window, which startxterm opens when the output is no terminal.
bool entrees_en_flux();

// Standard input a pipe or a file: f(line) for each line, without its LF or
// CR LF, until the end of input or a line "q".  Lines longer than an entry
// are refused with a message; blank ones are passed over when sans_blancs.
// f may return a bool: false stops the reading.
template <class F>
void chaque_ligne(F &&f, bool sans_blancs = false) {
    char *tampon = nullptr;
    std::size_t taille = 0;
    ssize_t lu = 0;
    while ((lu = ::getline(&tampon, &taille, stdin)) >= 0) {
        std::string_view l{tampon, static_cast<std::size_t>(lu)};
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.remove_suffix(1);
        if (sans_blancs && l.find_first_not_of(" \t") == std::string_view::npos) continue;
        if (l == "q" || l == "Q") break;
        if (l.size() >= 255) {
            dire_erreur(t::ligne_trop_longue);
            continue;
        }
        // f may return false to stop reading.
        if constexpr (std::is_void_v<std::invoke_result_t<F &, std::string_view>>)
            f(l);
        else if (!f(l))
            break;
    }
    std::free(tampon);
}

// Out of the window, a closed pipe is a write that fails, said in French,
// not a silent death.  (Not for the window: an ignored signal would pass to
// the terminal program that startxterm starts.)
void hors_fenetre();

// In the window of a weapon tool: a refused entry, with a caret under the
// place of the fault when there is one.
void refus_en_fenetre(const erreur_saisie &e);

// In the window of a weapon tool: a damaged database ends the program
// (status 1) once the message has been read.
[[noreturn]] void base_abimee_en_fenetre(std::string_view message);

// The table's files that the weapon tools read, read again at each entry:
// a file edited in the meantime counts from the next one.
struct DonneesArmes {
    Regles regles;
    regles_attaque attaque;
    std::vector<arme_prete> armes;

    explicit DonneesArmes(const std::filesystem::path &dossier);
    const arme_prete *arme(std::optional<int> numero) const;
};

}  // namespace table::outil
