// SPDX-License-Identifier: MIT
// combat: the suite's combatant manager, where a fight is never lost.
//
//   combat [--table DOSSIER] [--graine N]            the fight in its window:
//                                                     commands typed in the
//                                                     combatant entry mode, q to end
//   combat [...] COMMANDE...                          applies them as if typed,
//                                                     prints the table and ends
//   combat [...] --json [COMMANDE...]                 the state for scripts
//   combat [...] --nouveau | --historique | --aide
//
// With its standard input a pipe or a file, combat reads one command a line
// and ends at the end of its input.  Every command is committed to the
// table's database before its effect is shown.
//
// Exit status: 0; 2 for a bad option, or a command that does not parse or
// applies to no combatant (nothing is then applied); 1 for a file, the
// database or the output failing.

#include "table/combat.hpp"
#include "table/dossier.hpp"
#include "table/ecran.hpp"
#include "table/erreur.hpp"
#include "table/textes.hpp"

#include "toolkit.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int statut_ok = 0;
constexpr int statut_echec = 1;
constexpr int statut_refus = 2;

// The program's texts (UTF-8).
namespace t {
constexpr std::string_view aide[] = {
    "Usage : combat [--table DOSSIER] [--graine N] [--json] [COMMANDE...]",
    "        combat [--table DOSSIER] --nouveau | --historique | --aide",
    "Tient le combat : qui y est, l'ordre d'initiative, le tour, les PV et les états.",
    "Sans commande, ouvre sa fenêtre et lit les commandes tapées (q pour quitter) ;",
    "avec des commandes, les applique comme tapées, affiche le tableau et s'arrête.",
    "Chaque commande est enregistrée avant que son effet soit montré : rien ne se perd.",
    "",
    "Commandes (c : numéro d'un combattant, V : nombre ou formule de dés) :",
    "  A  Ak  xAk     liste des personnages ; l'entrée k entre ; x de l'entrée k",
    "  cnV  n         initiative de c ; jette toutes les initiatives manquantes",
    "  s              tour suivant (round, durée des états, rappels)",
    "  c-V  c+V       dégâts (PV temporaires d'abord) ; soins (jusqu'au maximum)",
    "  c++V           PV temporaires, selon les règles",
    "  -V  c-         dégâts lancés une fois et mis en attente ; appliqués à c",
    "  m  cmk  cmk+D  liste des états ; état k sur c (pour D rounds)",
    "  cm-k  cr       retire l'état k de c ; c quitte le combat",
    "  p  P           annule la dernière commande (jusqu'au début) ; la rétablit",
    "",
    "Options :",
    "  --table DOSSIER  dossier de la table (sinon $TIRANDELLE_TABLE,",
    "                   $XDG_DATA_HOME/tirandelle ou ~/.local/share/tirandelle)",
    "  --graine N       fixe la graine des dés, pour rejouer les mêmes jets",
    "  --json           affiche l'état pour les scripts au lieu du tableau",
    "  --nouveau        clôt le combat (gardé) et en commence un vide",
    "  --historique     liste les combats de la table",
    "  -h, --aide       affiche cette aide",
    "",
    "Statut : 0 ; 2 pour une option ou une commande refusée (rien n'est appliqué) ;",
    "1 si un fichier, la base ou la sortie fait défaut.",
};
constexpr std::string_view prefixe = "combat : ";
constexpr std::string_view option_inconnue = "option inconnue « {} » (combat --aide pour l'aide)";
constexpr std::string_view option_valeur = "l'option {} attend une valeur";
constexpr std::string_view graine = "graine incorrecte « {} » (un nombre de 0 à 4294967295)";
constexpr std::string_view refusee = "commande « {} » refusée : {}";
constexpr std::string_view sortie = "la sortie ne peut pas être écrite : {}";
constexpr std::string_view nouveau = "nouveau combat commencé ; le précédent est gardé (combat --historique)";
constexpr std::string_view historique_vide = "aucun combat pour l'instant";
constexpr std::string_view historique_ligne = "{} {}  {} → {}  {} combattants, round {}, {} commandes";
constexpr std::string_view en_cours = "en cours";
constexpr std::string_view ligne_trop_longue = "ligne trop longue (254 caractères au plus) : ignorée";
constexpr std::string_view erreur = "Erreur : ";
constexpr std::string_view journal = "Journal";
constexpr std::string_view titre_fenetre = "Combat";
constexpr char titre_banniere[] = "Combat : gestion des combattants";
}  // namespace t

// Every write to standard output is checked: a failure ends the program
// with a French message and status 1 (what was committed stays).
void ecrire(std::string_view s) {
    if (s.empty()) return;
    errno = 0;
    if (std::fwrite(s.data(), 1, s.size(), stdout) != s.size()) {
        const int e = errno != 0 ? errno : EIO;
        std::fprintf(stderr, "%s%s\n", t::prefixe.data(), table::remplir(t::sortie, {table::texte_errno(e)}).c_str());
        std::_Exit(statut_echec);
    }
}
void vider() {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        const int e = errno != 0 ? errno : EIO;
        std::fprintf(stderr, "%s%s\n", t::prefixe.data(), table::remplir(t::sortie, {table::texte_errno(e)}).c_str());
        std::_Exit(statut_echec);
    }
}
void ligne(std::string_view s) {
    ecrire(s);
    ecrire("\n");
}
void dire_erreur(std::string_view s) { std::fprintf(stderr, "%s%.*s\n", t::prefixe.data(), static_cast<int>(s.size()), s.data()); }

bool lire_graine(std::string_view texte, unsigned &graine) {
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

// The table's files, read again at each command: a file edited while the
// fight goes on counts from the next command.
struct Donnees {
    table::Regles regles;
    std::vector<table::Personnage> personnages;
    std::vector<table::EtatDefini> etats;

    explicit Donnees(const std::filesystem::path &dossier)
        : regles{table::lire_regles(dossier / "regles.toml")},
          personnages{table::lire_personnages(dossier / "personnages.toml")},
          etats{table::lire_etats(dossier / "etats.toml")} {}
    table::Contexte contexte() const { return {regles, personnages, etats}; }
};

struct Options {
    std::optional<std::string> dossier;
    std::optional<unsigned> graine;
    bool json = false;
    bool nouveau = false;
    bool historique = false;
    bool aide = false;
    bool fenetre = false;  // started again in its window (the relaunch keyword)
    std::vector<std::string> commandes;
};

// One command as its own transaction: committed, then its lines given back.
table::Effet une_commande(table::Base &base, const std::filesystem::path &dossier, const table::Commande &cmd) {
    const Donnees d{dossier};
    table::Transaction tr{base};
    table::Effet e = table::executer(tr, cmd, d.contexte());
    tr.valider();
    return e;
}

void afficher_tableau(table::Base &base, bool en_json) {
    const table::Scene s = base.scene();
    if (en_json) {
        ligne(table::json(s));
        return;
    }
    for (const auto &l : table::tableau(s, {})) ligne(l);
}

// Commands come one a line from a pipe or a file.  Any other standard input
// (a terminal, or /dev/null as a desktop menu gives) means a session in the
// window, which startxterm opens when the output is no terminal.
bool commandes_en_flux() {
    struct stat st {};
    if (isatty(STDIN_FILENO) || fstat(STDIN_FILENO, &st) != 0) return false;
    return S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode) || S_ISSOCK(st.st_mode);
}

int lignes_terminal() {
    struct winsize w {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_row > 0) return w.ws_row;
    return 24;
}

// The window: the table, the last journal lines, the last command's lines
// and the reminder, redrawn after each command (and so showing what
// another program changed in the meantime).
[[noreturn]] void session(int argc, char *argv[], table::Base &base, const std::filesystem::path &dossier) {
    std::vector<char *> args(argv, argv + argc);
    args.push_back(nullptr);
    Titre(argc, args.data(), t::titre_fenetre.data(), t::titre_banniere, "1F");
    std::vector<std::string> messages;
    bool message_erreur = false;
    for (;;) {
        constexpr int journal_lignes = 4;
        std::string ecran = "\x1b[H\x1b[2J";
        std::vector<table::LigneJournal> journal;
        table::Scene scene;
        try {
            scene = base.scene();
            journal = base.journal(journal_lignes);
        } catch (const table::ErreurBaseAbimee &e) {
            dire_erreur(e.what());
            (void)Pause();
            std::exit(statut_echec);
        } catch (const table::Erreur &e) {
            messages = {e.what()};
            message_erreur = true;
        }
        // What the last command said, folded to the width of the window.
        std::vector<std::string> affiches;
        for (const auto &m : messages)
            for (auto &l : table::plier(message_erreur ? std::string{t::erreur} + m : m, table::colonnes_ecran - 1))
                affiches.push_back(std::move(l));
        const int fixes = 2 + 1 + journal_lignes + 1 + static_cast<int>(affiches.size()) + 1 + 1 + 1;
        table::OptionsEcran o;
        o.couleurs = true;
        o.lignes_combattants = std::max(3, lignes_terminal() - fixes);
        for (const auto &l : table::tableau(scene, o)) ecran += l + "\n";
        ecran += "\x1b[2m── " + std::string{t::journal} + " " + std::string(static_cast<std::size_t>(table::colonnes_ecran - 5 - table::largeur(t::journal)), '-') + "\x1b[0m\n";
        for (const auto &j : journal) ecran += table::ajuster(j.texte, table::colonnes_ecran - 1) + "\n";
        for (const auto &l : affiches) ecran += (message_erreur ? "\x1b[31m" : "\x1b[1m") + l + "\x1b[0m\n";
        ecran += "\x1b[2m" + std::string{table::rappel_commandes()} + "\x1b[0m\n> ";
        ecrire(ecran);
        vider();
        char saisie[TOOLKIT_LIGNE_SIZE];
        nomajloc_gestion_combattant(saisie, 1);  // q ends the program, everything committed
        messages.clear();
        message_erreur = false;
        if (std::string_view{saisie}.find_first_not_of(' ') == std::string_view::npos) continue;
        try {
            const table::Commande cmd = table::lire_commande(saisie);
            messages = une_commande(base, dossier, cmd).lignes;
        } catch (const table::ErreurBaseAbimee &e) {
            dire_erreur(e.what());
            (void)Pause();
            std::exit(statut_echec);
        } catch (const table::Erreur &e) {
            messages = {e.what()};
            message_erreur = true;
        }
    }
}

// Standard input not a terminal: one command a line, each committed and
// acknowledged ("> COMMANDE" then its lines) before the next is read.
int flux(table::Base &base, const std::filesystem::path &dossier, bool en_json) {
    char *tampon = nullptr;
    std::size_t taille = 0;
    ssize_t lu = 0;
    while ((lu = ::getline(&tampon, &taille, stdin)) >= 0) {
        std::string_view l{tampon, static_cast<std::size_t>(lu)};
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.remove_suffix(1);
        if (l.find_first_not_of(" \t") == std::string_view::npos) continue;
        if (l == "q" || l == "Q") break;
        if (l.size() >= TOOLKIT_LIGNE_SIZE) {
            dire_erreur(t::ligne_trop_longue);
            continue;
        }
        try {
            const table::Commande cmd = table::lire_commande(l);
            const table::Effet e = une_commande(base, dossier, cmd);
            ligne("> " + cmd.texte);
            for (const auto &x : e.lignes) ligne(x);
            vider();
        } catch (const table::ErreurBaseAbimee &e) {
            std::free(tampon);
            dire_erreur(e.what());
            return statut_echec;
        } catch (const table::ErreurCommande &e) {
            dire_erreur(table::remplir(t::refusee, {l, e.what()}));
        } catch (const table::Erreur &e) {
            dire_erreur(e.what());
        }
    }
    std::free(tampon);
    afficher_tableau(base, en_json);
    vider();
    return statut_ok;
}

// Commands of the command line: all read first, then applied in one
// transaction, so that a command refused leaves nothing of the others.
int arguments(table::Base &base, const std::filesystem::path &dossier, const Options &o) {
    std::vector<table::Commande> cmds;
    for (const auto &c : o.commandes) {
        try {
            cmds.push_back(table::lire_commande(c));
        } catch (const table::ErreurCommande &e) {
            dire_erreur(table::remplir(t::refusee, {c, e.what()}));
            return statut_refus;
        }
    }
    std::vector<std::string> lignes;
    {
        const Donnees d{dossier};
        table::Transaction tr{base};
        for (const auto &c : cmds) {
            try {
                for (auto &l : table::executer(tr, c, d.contexte()).lignes) lignes.push_back(std::move(l));
            } catch (const table::ErreurCommande &e) {
                dire_erreur(table::remplir(t::refusee, {c.texte, e.what()}));
                return statut_refus;
            }
        }
        tr.valider();
    }
    if (!o.json)
        for (const auto &l : lignes) ligne(l);
    afficher_tableau(base, o.json);
    vider();
    return statut_ok;
}

int lister_combats(table::Base &base) {
    const auto combats = base.historique();
    if (combats.empty()) ligne(t::historique_vide);
    for (const auto &c : combats)
        ligne(table::remplir(t::historique_ligne,
                             {c.fin.empty() ? "*" : " ", std::to_string(c.id), c.debut,
                              c.fin.empty() ? std::string{t::en_cours} : c.fin, std::to_string(c.combattants),
                              std::to_string(c.round), std::to_string(c.commandes)}));
    vider();
    return statut_ok;
}

}  // namespace

int main(int argc, char *argv[]) {
    Options o;
    const bool motcle = argc > 1 && std::strcmp(argv[1], "swxterm") == 0;
    o.fenetre = motcle;
    for (int i = motcle ? 2 : 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        auto valeur = [&](std::string_view nom) -> std::optional<std::string> {
            if (a.starts_with(std::string{nom} + "=")) return std::string{a.substr(nom.size() + 1)};
            if (i + 1 < argc) return std::string{argv[++i]};
            dire_erreur(table::remplir(t::option_valeur, {nom}));
            return std::nullopt;
        };
        if (a == "-h" || a == "--aide") {
            o.aide = true;
        } else if (a == "--table" || a.starts_with("--table=")) {
            o.dossier = valeur("--table");
            if (!o.dossier) return statut_refus;
        } else if (a == "--graine" || a.starts_with("--graine=")) {
            const auto v = valeur("--graine");
            unsigned g = 0;
            if (!v) return statut_refus;
            if (!lire_graine(*v, g)) {
                dire_erreur(table::remplir(t::graine, {*v}));
                return statut_refus;
            }
            o.graine = g;
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "--nouveau") {
            o.nouveau = true;
        } else if (a == "--historique") {
            o.historique = true;
        } else if (a.starts_with("--")) {
            dire_erreur(table::remplir(t::option_inconnue, {a}));
            return statut_refus;
        } else {
            // Commands may start with "-" (damage kept pending: -8d6).
            o.commandes.emplace_back(a);
        }
    }
    if (o.aide) {
        for (const auto l : t::aide) ligne(l);
        vider();
        return statut_ok;
    }
    if (o.graine) des_graine(*o.graine);
    else Init_srand();

    try {
        const std::filesystem::path dossier = table::dossier_table(o.dossier);
        table::preparer_dossier(dossier);
        // The files are checked before anything is done.
        { const Donnees verifiees{dossier}; }
        table::Base base{dossier};
        // Without a window, a reader that went away is an output that
        // cannot be written: said, with status 1, instead of a silent end
        // by the signal.  (Not for the window: the terminal program that
        // startxterm starts would inherit the signal ignored.)
        if (o.nouveau || o.historique || o.json || !o.commandes.empty() || (!motcle && commandes_en_flux()))
            std::signal(SIGPIPE, SIG_IGN);
        if (o.nouveau) {
            table::Transaction tr{base};
            tr.nouveau_combat();
            tr.valider();
            ligne(t::nouveau);
            vider();
            return statut_ok;
        }
        if (o.historique) return lister_combats(base);
        if (!o.commandes.empty()) return arguments(base, dossier, o);
        if (o.json) {
            afficher_tableau(base, true);
            vider();
            return statut_ok;
        }
        if (!motcle && commandes_en_flux()) return flux(base, dossier, false);
        session(argc, argv, base, dossier);
    } catch (const table::Erreur &e) {
        dire_erreur(e.what());
        return statut_echec;
    }
}
