// SPDX-License-Identifier: MIT
#include "table/outils/outil.hpp"

#include "table/ecran/ecran.hpp"
#include "table/socle/textes.hpp"

#include "toolkit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <system_error>

namespace table::outil {

void dire_erreur(std::string_view texte) {
    // %.*s prints exactly texte.size() bytes, so a string_view with no terminator is safe to pass.
    std::fprintf(stderr, "%s : %.*s\n", nom_programme, static_cast<int>(texte.size()), texte.data());
}

namespace {

// The output failed: the toolkit's check says why, once, for every tool
// alike; the status is 1 even if the check should find nothing left.
[[noreturn]] void sortie_perdue() {
    (void)fin_sortie(nom_programme);
    // std::_Exit ends at once, with no atexit handlers and no further flush of the stream that
    // already failed.
    std::_Exit(statut_echec);
}

}  // namespace

void ecrire(std::string_view s) {
    if (s.empty()) return;
    if (std::fwrite(s.data(), 1, s.size(), stdout) != s.size()) sortie_perdue();
}

void ligne(std::string_view s) {
    ecrire(s);
    ecrire("\n");
}

void vider() {
    if (fin_sortie(nom_programme) != 0) std::_Exit(statut_echec);
}

bool Options::a(std::string_view drapeau) const {
    return std::find(drapeaux.begin(), drapeaux.end(), drapeau) != drapeaux.end();
}

std::optional<unsigned> lire_graine(std::string_view texte) {
    // At most ten digits, so v stays below 10^10 in unsigned long long before the range check.
    // "4294967296" passes the length check and is refused only at the range test. Signs and blanks
    // are refused as non-digits.
    if (texte.empty() || texte.size() > 10) return std::nullopt;
    unsigned long long v = 0;
    for (const char c : texte) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v > 4294967295ull) return std::nullopt;
    return static_cast<unsigned>(v);
}

std::optional<Options> lire_options(int argc, char *argv[], bool avec_graine,
                                    std::span<const std::string_view> drapeaux) {
    Options o;
    // With the relaunch keyword as the first argument, the loop starts at argv[2], so the keyword
    // is never taken as an entry.
    o.fenetre = argc > 1 && std::strcmp(argv[1], "swxterm") == 0;
    bool fin_options = false;
    for (int i = o.fenetre ? 2 : 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Accepts "--table=X", or "--table X" by taking the next argument and advancing i. The
        // option as the last argument is reported and refused. "--table=" yields an empty string,
        // which is caught below.
        auto valeur = [&](std::string_view nom) -> std::optional<std::string> {
            if (a.size() > nom.size() && a.starts_with(nom) && a[nom.size()] == '=')
                return std::string{a.substr(nom.size() + 1)};
            if (a == nom && i + 1 < argc) return std::string{argv[++i]};
            dire_erreur(remplir(t::option_valeur, {nom}));
            return std::nullopt;
        };
        // "-h" is the only single-dash option, so "-8d6" or "-A5/15" are entries. After "--", even
        // "--aide" is an entry.
        if (fin_options || (!a.starts_with("--") && a != "-h")) {
            o.entrees.emplace_back(a);
        } else if (a == "--") {
            fin_options = true;
        } else if (a == "-h" || a == "--aide") {
            o.aide = true;
        } else if (a == "--table" || a.starts_with("--table=")) {
            o.dossier = valeur("--table");
            if (!o.dossier) return std::nullopt;
            // An empty folder name is a slip (an unset variable in a
            // script), never the table of the home folder.
            if (o.dossier->empty()) {
                dire_erreur(t::table_vide);
                return std::nullopt;
            }
        } else if (avec_graine && (a == "--graine" || a.starts_with("--graine="))) {
            const auto v = valeur("--graine");
            if (!v) return std::nullopt;
            o.graine = lire_graine(*v);
            if (!o.graine) {
                dire_erreur(remplir(t::graine, {*v}));
                return std::nullopt;
            }
        } else if (a == "--json") {
            o.json = true;
        } else if (std::find(drapeaux.begin(), drapeaux.end(), a) != drapeaux.end()) {
            o.drapeaux.emplace_back(a);
        } else {
            dire_erreur(remplir(t::option_inconnue, {a, nom_programme}));
            return std::nullopt;
        }
    }
    return o;
}

void semer(const Options &o) {
    if (o.graine)
        des_graine(*o.graine);
    else
        Init_srand();
}

std::string refus(std::string_view entree, const erreur_saisie &e) {
    // A position of 0 means the fault has no place to show.
    if (e.position > 0) return remplir(t::refusee_position, {entree, std::to_string(e.position), e.message});
    return remplir(t::refusee, {entree, e.message});
}

void aide_options(bool avec_graine, std::span<const std::string_view> propres) {
    ligne("");
    ligne(t::options);
    for (const auto l : t::option_table) ligne(l);
    if (avec_graine) ligne(t::option_graine);
    for (const auto l : propres) ligne(l);
    for (const auto l : t::option_aide) ligne(l);
}

void aide_grammaire(std::span<const std::string_view> usage, std::span<const forme_saisie> grammaire, int colonne,
                    bool avec_graine, std::span<const std::string_view> options,
                    std::span<const std::string_view> fin) {
    for (const auto l : usage) ligne(l);
    for (const forme_saisie &f : grammaire) ligne("  " + ajuster(f.forme, colonne) + " " + std::string{f.sens});
    aide_options(avec_graine, options);
    for (const auto l : fin) ligne(l);
    // The help is flushed and checked, so a failed write gives status 1.
    vider();
}

bool entrees_en_flux() {
    struct stat st {};
    // A terminal, or an fstat that fails, means the window. A non-terminal character device such
    // as /dev/null is a stream only when the output is a terminal. Pipes, regular files and
    // sockets are streams, and any other kind of input means the window.
    if (isatty(STDIN_FILENO) || fstat(STDIN_FILENO, &st) != 0) return false;
    if (S_ISCHR(st.st_mode)) return isatty(STDOUT_FILENO) != 0;
    return S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode) || S_ISSOCK(st.st_mode);
}

// With SIGPIPE ignored, writing to a closed pipe makes fwrite fail, and ecrire reports that
// failure.
void hors_fenetre() { std::signal(SIGPIPE, SIG_IGN); }

void refus_en_fenetre(const erreur_saisie &e) {
    // After the two-character prompt of invite, position 1 gives two spaces, putting the caret
    // under the first character typed.
    if (e.position > 0) ligne(std::string(static_cast<std::size_t>(e.position + 1), ' ') + "^");
    ligne(std::string{t::erreur} + e.message);
}

void base_abimee_en_fenetre(std::string_view message) {
    ligne(std::string{t::erreur} + std::string{message});
    vider();
    (void)Pause();
    std::exit(statut_echec);
}

void ouvrir_fenetre(int argc, char *argv[], const char *titre, const char *banniere, const char *couleurs) {
    // A copy of argv that ends with a null pointer after the argc arguments, like main's argv.
    std::vector<char *> args(argv, argv + argc);
    args.push_back(nullptr);
    Titre(argc, args.data(), titre, banniere, couleurs);
}

void ouvrir_fenetre_armes(int argc, char *argv[], const char *titre, const char *banniere, const char *couleurs,
                          Base &base, std::span<const std::string_view> rappel) {
    ouvrir_fenetre(argc, argv, titre, banniere, couleurs);
    // The database is checked once at opening. A damaged one ends the program; any other Erreur is
    // shown and the window goes on.
    en_fenetre([&] { base.verifier(); });
    for (const auto l : rappel) ligne(l);
}

void invite(char *saisie, char *(*lire)(char *, int)) {
    ecrire("> ");
    // The prompt is flushed before reading, so it appears before the user types.
    vider();
    lire(saisie, 1);
}

DonneesArmes::DonneesArmes(const std::filesystem::path &dossier)
    : regles{lire_regles(dossier / "regles.toml")}, attaque{regles_d_attaque(regles)} {
    // A table without a weapons file has no weapons: attacks still go,
    // with damage typed by hand.
    std::error_code ec;
    const auto fichier = dossier / "armes.toml";
    // The error_code form of exists gives false on failure rather than throwing, so a missing
    // armes.toml leaves armes empty.
    if (std::filesystem::exists(fichier, ec)) armes = lire_armes(fichier, attaque);
}

const arme_prete *DonneesArmes::arme(std::optional<int> numero) const {
    // The numbers are 1-based: 1 is armes[0]. An absent number, zero, a negative number or one
    // past the list gives nullptr.
    if (!numero || *numero < 1 || *numero > static_cast<int>(armes.size())) return nullptr;
    return &armes[static_cast<std::size_t>(*numero - 1)];
}

}  // namespace table::outil
