// SPDX-License-Identifier: MIT
// combat: the suite's combatant manager, where a fight is never lost.
//
//   combat [--table DOSSIER] [--graine N]            the fight in its window:
//                                                     commands typed in the
//                                                     fight entry mode, q to end
//   combat [...] COMMANDE...                          applies them as if typed,
//                                                     prints the table and ends
//   combat [...] --json [COMMANDE...]                 the state for scripts
//   combat [...] --nouveau | --historique | --verifier | --aide
//
// With its standard input a pipe or a file, combat reads one command a line
// and ends at the end of its input.  Every command is committed to the
// table's database before its effect is shown.
//
// Exit status: 0; 2 for a bad option, or a command that does not parse or
// applies to no combatant (nothing is then applied); 1 for a file, the
// database or the output failing.

#include "combat_textes.hpp"

#include "table/regles/combat.hpp"
#include "table/base/dossier.hpp"
#include "table/ecran/ecran.hpp"
#include "table/socle/erreur.hpp"
#include "table/outils/outil.hpp"
#include "table/socle/textes.hpp"

#include "app/suite.hpp"
#include "toolkit.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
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

using namespace table::outil;

namespace t = combat_textes;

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

int lignes_terminal() {
    struct winsize w {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_row > 0) return w.ws_row;
    return 24;
}

volatile std::sig_atomic_t taille_changee = 0;
extern "C" void noter_taille(int) { taille_changee = 1; }

// Waits for a key (left unread for the entry mode) without a busy loop: a
// look each second at the database's version, the terminal's size change
// interrupting the wait.  False when the window must be drawn again
// first.  The terminal is left as found, however the wait ends.
bool attendre_une_touche(table::Base &base) {
    struct termios avant {};
    if (tcgetattr(STDIN_FILENO, &avant) != 0) return true;
    struct sigaction sa {};
    sa.sa_handler = noter_taille;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGWINCH, &sa, nullptr);  // no SA_RESTART: poll is interrupted
    // The entry's own raw settings while waiting: a key that arrives now
    // must reach the entry as it would have during it (Enter as CR, not
    // turned into a line feed, Ctrl+C as a byte).
    termios brut = avant;
    cfmakeraw(&brut);
    brut.c_cc[VMIN] = 1;
    brut.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &brut);
    long long version = 0;
    try {
        version = base.version_donnees();
    } catch (const table::Erreur &) {}
    bool touche = true;
    for (;;) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        const int n = ::poll(&p, 1, 1000);
        if (n > 0) break;
        if (taille_changee) {
            taille_changee = 0;
            touche = false;
            break;
        }
        if (n < 0 && errno != EINTR) break;
        try {
            if (base.version_donnees() != version) {
                touche = false;
                break;
            }
        } catch (const table::Erreur &) {}
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &avant);
    return touche;
}

// In the window, a damaged database ends the program (status 1) once its
// message has been read.
[[noreturn]] void base_abimee(std::string_view message) {
    dire_erreur(message);
    (void)Pause();
    std::exit(statut_echec);
}

// The window: the table, the last journal lines, the last command's lines
// and the reminder, redrawn after each command (and so showing what
// another program changed in the meantime).
[[noreturn]] void session(int argc, char *argv[], table::Base &base, const std::filesystem::path &dossier) {
    ouvrir_fenetre(argc, argv, t::titre_fenetre.data(), t::titre_banniere, "1F");
    // Once per window, the whole file: the commands then read only their
    // pages.
    try {
        base.verifier();
    } catch (const table::ErreurBaseAbimee &e) {
        base_abimee(e.what());
    }
    std::vector<std::string> messages;
    bool message_erreur = false;
    // Bold, dim and colours only where the user wants them (NO_COLOR,
    // TERM=dumb): the same screen, plain.
    const bool couleurs = tirandelle::suite::couleurs_permises();
    const auto attribut = [couleurs](std::string_view code, const std::string &texte) {
        return couleurs ? "\x1b[" + std::string{code} + "m" + texte + "\x1b[0m" : texte;
    };
    for (;;) {
        constexpr int journal_lignes = 4;
        std::string ecran = "\x1b[H\x1b[2J";
        std::vector<table::LigneJournal> journal;
        table::Scene scene;
        try {
            scene = base.scene();
            journal = base.journal(journal_lignes);
        } catch (const table::ErreurBaseAbimee &e) {
            base_abimee(e.what());
        } catch (const table::Erreur &e) {
            messages = {e.what()};
            message_erreur = true;
        }
        // What the last command said, folded to the width of the window.
        std::vector<std::string> affiches;
        for (const auto &m : messages)
            for (auto &l :
                 table::plier(message_erreur ? std::string{table::outil::t::erreur} + m : m, table::colonnes_ecran - 1))
                affiches.push_back(std::move(l));
        const int fixes = 2 + 1 + journal_lignes + 1 + static_cast<int>(affiches.size()) + 1 + 1 + 1;
        table::OptionsEcran o;
        o.couleurs = couleurs;
        o.lignes_combattants = std::max(3, lignes_terminal() - fixes);
        for (const auto &l : table::tableau(scene, o)) ecran += l + "\n";
        ecran += attribut("2", "── " + std::string{t::journal} + " " +
                                   std::string(
                                       static_cast<std::size_t>(table::colonnes_ecran - 5 - table::largeur(t::journal)),
                                       '-')) +
                 "\n";
        for (const auto &j : journal) ecran += table::ajuster(j.texte, table::colonnes_ecran - 1) + "\n";
        for (const auto &l : affiches) ecran += attribut(message_erreur ? "31" : "1", l) + "\n";
        ecran += attribut("2", std::string{table::rappel_commandes()}) + "\n> ";
        ecrire(ecran);
        vider();
        char saisie[TOOLKIT_LIGNE_SIZE];
        // Until a key comes, the window follows other writers' commits and
        // the terminal's size: drawn again with no key.
        if (!attendre_une_touche(base)) continue;
        nomajloc_combat(saisie, 1);  // q ends the program, everything committed
        messages.clear();
        message_erreur = false;
        if (std::string_view{saisie}.find_first_not_of(' ') == std::string_view::npos) continue;
        try {
            const table::Commande cmd = table::lire_commande(saisie);
            messages = une_commande(base, dossier, cmd).lignes;
        } catch (const table::ErreurBaseAbimee &e) {
            base_abimee(e.what());
        } catch (const table::Erreur &e) {
            messages = {e.what()};
            message_erreur = true;
        }
    }
}

// Standard input not a terminal: one command a line, each committed and
// acknowledged ("> COMMANDE" then its lines) before the next is read.
int flux(table::Base &base, const std::filesystem::path &dossier, bool en_json) {
    const int statut = chaque_entree(
        [&](std::string_view l) {
            try {
                const table::Commande cmd = table::lire_commande(l);
                const table::Effet e = une_commande(base, dossier, cmd);
                ligne("> " + cmd.texte);
                for (const auto &x : e.lignes) ligne(x);
                vider();
            } catch (const table::ErreurCommande &e) {
                dire_erreur(table::remplir(t::refusee, {l, e.what()}));
                return suite_entree::refusee;
            }
            return suite_entree::lire;
        },
        apres_base_abimee::arreter, true);
    // The table as it stands, also after a refused line (the others are
    // applied); not when the table could not be written or read.
    if (statut == statut_echec) return statut;
    afficher_tableau(base, en_json);
    vider();
    return statut;
}

// Commands of the command line: all read first, then applied in one
// transaction, so that a command refused leaves nothing of the others.
int arguments(table::Base &base, const std::filesystem::path &dossier, const Options &o) {
    std::vector<table::Commande> cmds;
    for (const auto &c : o.entrees) {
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
        ligne(table::remplir(
            t::historique_ligne,
            {c.fin.empty() ? "*" : " ", std::to_string(c.id), c.debut, c.fin.empty() ? std::string{t::en_cours} : c.fin,
             std::to_string(c.combattants), std::to_string(c.round), std::to_string(c.commandes)}));
    vider();
    return statut_ok;
}

void aide() {
    for (const auto l : t::aide) ligne(l);
    table::outil::aide_options(true, t::options);
    for (const auto l : t::aide_fin) ligne(l);
    vider();
}

// What the options and the entries ask for: a new fight, the list of the
// fights, the commands of the command line or of a stream, the state for
// scripts, or the window.
int selon_les_entrees(int argc, char *argv[], table::Base &base, const std::filesystem::path &dossier,
                      const Options &o) {
    const bool motcle = o.fenetre;
    if (o.a("--nouveau") || o.a("--historique") || o.a("--verifier") || o.json || !o.entrees.empty() ||
        (!motcle && entrees_en_flux()))
        table::outil::hors_fenetre();
    if (o.a("--nouveau")) {
        table::Transaction tr{base};
        tr.nouveau_combat();
        tr.valider();
        ligne(t::nouveau);
        vider();
        return statut_ok;
    }
    if (o.a("--historique")) return lister_combats(base);
    if (o.a("--verifier")) {
        base.verifier();
        ligne(table::remplir(t::intacte, {base.fichier().string()}));
        vider();
        return statut_ok;
    }
    if (!o.entrees.empty()) return arguments(base, dossier, o);
    if (o.json) {
        afficher_tableau(base, true);
        vider();
        return statut_ok;
    }
    if (!motcle && entrees_en_flux()) return flux(base, dossier, false);
    session(argc, argv, base, dossier);
}

}  // namespace

int main(int argc, char *argv[]) {
    tirandelle::suite::demarrer(argc, argv, {"combat", aide});
    static constexpr std::string_view drapeaux[] = {"--nouveau", "--historique", "--verifier"};
    return principal<Donnees>(argc, argv, {"combat", true, drapeaux}, aide, selon_les_entrees);
}
