// SPDX-License-Identifier: MIT
// What the table's programs (combat, attaque, armes) share: their exit
// statuses, their options, the frame of their main, their checked output,
// the loops that read entries from a stream or in the window, and the
// weapon tools' view of the table's files.
#pragma once

#include "table/regles/armes.hpp"
#include "table/regles/attaque.hpp"
#include "table/base/dossier.hpp"
#include "table/socle/erreur.hpp"
#include "table/base/etat.hpp"
#include "table/fichiers/regles.hpp"

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace table::outil {

inline constexpr int statut_ok = 0;
inline constexpr int statut_echec = 1;
inline constexpr int statut_refus = 2;

// The shared texts (UTF-8); "{}" stands for each value, in order.
namespace t {
inline constexpr std::string_view option_inconnue = "option inconnue « {} » ({} --aide pour l'aide)";
inline constexpr std::string_view option_valeur = "l'option {} attend une valeur";
inline constexpr std::string_view table_vide = "l'option --table attend un dossier, pas un nom vide";
inline constexpr std::string_view graine = "graine incorrecte « {} » (un nombre de 0 à 4294967295)";
inline constexpr std::string_view refusee = "entrée « {} » refusée : {}";
inline constexpr std::string_view refusee_position = "entrée « {} » refusée en position {} : {}";
inline constexpr std::string_view ligne_trop_longue = "ligne trop longue (254 caractères au plus) : ignorée";
inline constexpr std::string_view erreur = "Erreur : ";
inline constexpr std::string_view options = "Options :";
inline constexpr std::string_view option_table[] = {
    "  --table DOSSIER  dossier de la table (sinon $TIRANDELLE_TABLE,",
    "                   $XDG_DATA_HOME/tirandelle ou ~/.local/share/tirandelle)",
};
inline constexpr std::string_view option_graine =
    "  --graine N       fixe la graine des dés, pour rejouer les mêmes jets";
inline constexpr std::string_view option_aide[] = {
    "  -h, --aide       affiche cette aide (--help aussi)",
    "  --version        affiche le programme, la suite et sa version",
};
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
                                    std::span<const std::string_view> drapeaux = {});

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

// What the frame of a program's main needs to know of it.
struct Programme {
    const char *nom;                                  // for its messages: a literal
    bool avec_graine;                                 // takes --graine, and rolls dice
    std::span<const std::string_view> drapeaux = {};  // its own options without a value
};

// The frame of a table program's main: the command line read (status 2 when
// refused), the help given by aide, the dice sown when the program rolls,
// the table made ready (its files checked by reading them as D) and its
// database opened; then travail(argc, argv, base, dossier, options) gives
// the status.  An Erreur that leaves any of it is said, with status 1.
template <class D, class Aide, class Travail>
int principal(int argc, char *argv[], const Programme &p, Aide &&aide, Travail &&travail) {
    nom_programme = p.nom;
    const std::optional<Options> o = lire_options(argc, argv, p.avec_graine, p.drapeaux);
    if (!o) return statut_refus;
    if (o->aide) {
        aide();
        return statut_ok;
    }
    if (p.avec_graine) semer(*o);
    try {
        const std::filesystem::path dossier = table_prete<D>(o->dossier);
        Base base{dossier};
        return travail(argc, argv, base, dossier, *o);
    } catch (const Erreur &e) {
        dire_erreur(e.what());
        return statut_echec;
    }
}

// The options of a program's help, after a blank line: the table's folder,
// the seed when the program rolls, the program's own (as its help shows
// them), then the help itself.
void aide_options(bool avec_graine, std::span<const std::string_view> propres);

// The help of a weapon tool: its usage, one line per form of its entries'
// grammar (the form in a column of `colonne` characters, then its sense),
// its options after the shared ones, and its last lines.
void aide_grammaire(std::span<const std::string_view> usage, std::span<const forme_saisie> grammaire, int colonne,
                    bool avec_graine, std::span<const std::string_view> options, std::span<const std::string_view> fin);

// A refused entry, with the place of the fault when there is one.
std::string refus(std::string_view entree, const erreur_saisie &e);

// A check of an entry gives the entry ready or, second, why it is refused;
// this is the first.
template <class V>
using pret_de = std::variant_alternative_t<0, std::remove_cvref_t<V>>;

// The entry ready, or its refusal said (on standard error for a stream or
// the command line, under the entry in the window) and nothing.
template <class V>
std::optional<pret_de<V>> acceptee(V &&v, std::string_view entree, bool fenetre);

// Entries of the command line, each checked by verifier(entree) before
// anything is done: the first refused is said on standard error, and none
// is given back.
template <class Verifier>
auto toutes_verifiees(const std::vector<std::string> &entrees, Verifier &&verifier)
    -> std::optional<std::vector<pret_de<std::invoke_result_t<Verifier &, const std::string &>>>> {
    std::vector<pret_de<std::invoke_result_t<Verifier &, const std::string &>>> pretes;
    for (const std::string &e : entrees) {
        auto p = acceptee(verifier(e), e, false);
        if (!p) return std::nullopt;
        pretes.push_back(std::move(*p));
    }
    return pretes;
}

// Entries come one a line from a pipe or a file, or from a device that is
// no terminal (/dev/null: no entry) when the output is a terminal: typed
// in a shell, "< /dev/null" is an empty stream.  A terminal, or /dev/null
// with the output elsewhere too (as a desktop menu starts a program),
// means the session in the window, which startxterm opens when the output
// is no terminal.
bool entrees_en_flux();

// What became of an entry of a stream: read on, refused (said already; the
// stream then ends with status 2), or the end of the reading.
enum class suite_entree { lire, refusee, arreter };

// Standard input a pipe or a file: f(line) for each line, without its LF or
// CR LF, until the end of input or a line "q".  Lines longer than an entry
// are refused with a message; blank ones are passed over when sans_blancs.
// f may return a bool: false stops the reading.  Gives how many lines were
// refused as too long.
template <class F>
int chaque_ligne(F &&f, bool sans_blancs = false) {
    int trop_longues = 0;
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
            ++trop_longues;
            continue;
        }
        // f may return false to stop reading.
        if constexpr (std::is_void_v<std::invoke_result_t<F &, std::string_view>>)
            f(l);
        else if (!f(l))
            break;
    }
    std::free(tampon);
    return trop_longues;
}

// What a stream's reading does once the database is found damaged (status 1
// either way): combat stops reading; the weapon tools pass over every later
// line to the end of the input, still saying which ones are too long, so
// that the program writing into the pipe is never cut off.
enum class apres_base_abimee { arreter, lire_la_suite };

// Standard input a pipe or a file: f(line) for each line as chaque_ligne
// gives them, each on its own (what was applied stays): an ErreurCommande
// is a refused entry, any other Erreur (a full disk, a read-only folder)
// an entry that could not be written; each is said on standard error and
// the next line read.  After a damaged database, what `apres` says.  f may
// return a suite_entree.  The status: 1 when anything could not be
// written, else 2 when any line was refused, else 0.
template <class F>
int chaque_entree(F &&f, apres_base_abimee apres, bool sans_blancs = false) {
    bool echec = false;
    bool refus = false;
    bool abimee = false;
    const int trop_longues = chaque_ligne(
        [&](std::string_view l) {
            if (abimee) return true;
            try {
                if constexpr (std::is_void_v<std::invoke_result_t<F &, std::string_view>>) {
                    f(l);
                } else {
                    const suite_entree s = f(l);
                    refus = refus || s == suite_entree::refusee;
                    return s != suite_entree::arreter;
                }
            } catch (const ErreurBaseAbimee &e) {
                dire_erreur(e.what());
                echec = true;
                abimee = true;
                return apres == apres_base_abimee::lire_la_suite;
            } catch (const ErreurCommande &e) {
                dire_erreur(e.what());
                refus = true;
            } catch (const Erreur &e) {
                dire_erreur(e.what());
                echec = true;
            }
            return true;
        },
        sans_blancs);
    return echec ? statut_echec : (refus || trop_longues > 0) ? statut_refus : statut_ok;
}

// Out of the window, a closed pipe is a write that fails, said in French,
// not a silent death.  (Not for the window: an ignored signal would pass to
// the terminal program that startxterm starts.)
void hors_fenetre();

// Where a weapon tool's entries come from, each source given its own
// work: the command line, a stream (one entry a line), --json alone, or
// else the window (which never returns).
template <class Arguments, class Flux, class JsonSeul, class Session>
int selon_la_source(const Options &o, Arguments &&arguments, Flux &&flux, JsonSeul &&json_seul, Session &&session) {
    if (!o.entrees.empty()) {
        hors_fenetre();
        return arguments();
    }
    if (!o.fenetre && entrees_en_flux()) {
        hors_fenetre();
        return flux();
    }
    if (o.json) {
        hors_fenetre();
        return json_seul();
    }
    session();
    return statut_ok;
}

// In the window of a weapon tool: a refused entry, with a caret under the
// place of the fault when there is one.
void refus_en_fenetre(const erreur_saisie &e);

// In the window of a weapon tool: a damaged database ends the program
// (status 1) once the message has been read.
[[noreturn]] void base_abimee_en_fenetre(std::string_view message);

// In the window of a weapon tool: f run, an Erreur shown under the entry
// (false then given back), a damaged database ending the program.
template <class F>
bool en_fenetre(F &&f) {
    try {
        f();
        return true;
    } catch (const ErreurBaseAbimee &e) {
        base_abimee_en_fenetre(e.what());
    } catch (const Erreur &e) {
        ligne(std::string{t::erreur} + e.what());
    }
    return false;
}

template <class V>
std::optional<pret_de<V>> acceptee(V &&v, std::string_view entree, bool fenetre) {
    if (const auto *err = std::get_if<erreur_saisie>(&v)) {
        if (fenetre)
            refus_en_fenetre(*err);
        else
            dire_erreur(refus(entree, *err));
        return std::nullopt;
    }
    return std::get<0>(std::forward<V>(v));
}

// The program's window opened (startxterm relaunches it there when needed)
// with its title, banner and colours.
void ouvrir_fenetre(int argc, char *argv[], const char *titre, const char *banniere, const char *couleurs);

// A weapon tool's window opened as ouvrir_fenetre does; the whole database
// read once (a damaged one ends the program once said; each entry then
// reads only its pages), then the reminder of its entries.
void ouvrir_fenetre_armes(int argc, char *argv[], const char *titre, const char *banniere, const char *couleurs,
                          Base &base, std::span<const std::string_view> rappel);

// In the window: the prompt, then a line typed with the program's entry
// mode lire (q ends the program).
void invite(char *saisie, char *(*lire)(char *, int));

// The table's files that the weapon tools read, read again at each entry:
// a file edited in the meantime counts from the next one.
struct DonneesArmes {
    Regles regles;
    regles_attaque attaque;
    std::vector<arme_prete> armes;

    explicit DonneesArmes(const std::filesystem::path &dossier);
    const arme_prete *arme(std::optional<int> numero) const;
};

// What a weapon tool's entry is checked against: the table's files and the
// shared state, as they are now.
struct ContexteArmes {
    DonneesArmes d;
    Scene scene;
    ContexteArmes(const std::filesystem::path &dossier, Base &base) : d{dossier}, scene{base.scene()} {}
};

}  // namespace table::outil
