// SPDX-License-Identifier: MIT
// The live state of a table, in one SQLite database of its folder: the
// current fight (and the closed ones), its journal for undo, and what
// combat, attaque and armes share (the pending damage, the adversary's
// defence, the current weapon).
//
// Every change is one BEGIN IMMEDIATE transaction (waiting up to
// delai_occupee_ms for another program), committed before its effect is
// shown.  Each journal entry keeps a copy of the fight as it was before
// it, so that undo restores that copy: its cost is the size of the fight,
// never the length of its history.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace table {

inline constexpr int delai_occupee_ms = 5000;

// A condition borne by a combatant.
struct EtatPorte {
    std::string nom;
    std::optional<int> rounds;  // turns of its bearer still to come under it; none: until removed
    bool concentration = false;
    // Its bearer has begun a turn under it: only such turns count it down,
    // so that one placed during the bearer's own turn lasts its N turns.
    bool entame = false;
    bool operator==(const EtatPorte &) const = default;
};

// The death saving throws of a character at 0 hit points.
struct JetsContreLaMort {
    int reussites = 0;
    int echecs = 0;
    bool stable = false;
    bool mort = false;
    bool operator==(const JetsContreLaMort &) const = default;
};

struct Combattant {
    int numero = 0;  // the number on screen, kept for the whole fight
    std::string nom;
    std::string camp;
    std::optional<long long> initiative;
    int bonus = 0;            // initiative bonus
    long long departage = 0;  // a roll that orders ties when the rules say so
    int groupe = 0;           // members of a group share one initiative roll; 0: alone
    int arrivee = 0;          // order of arrival
    long long pv = 0;
    long long pv_max = 0;
    long long pv_temp = 0;
    int defense = 0;
    std::vector<EtatPorte> etats;
    // Concentration checks owed since the last turn change (difficulties).
    std::vector<long long> concentration_dd;
    bool a_joue = false;  // has had its turn in the current round
    std::string notes;    // the roster's notes, as they were on joining
    // A character at 0 hit points under the death saving throws' rule.
    std::optional<JetsContreLaMort> jets;

    bool hors_combat() const { return pv <= 0; }
    bool concentre() const;
    bool operator==(const Combattant &) const = default;
};

// The pending damage: rolled once, applied target after target.
struct DegatsEnAttente {
    long long valeur = 0;
    std::string source;       // where it came from ("-8d6", "attaque : épée longue"...)
    bool critique = false;    // from a critical hit: two failures for a character at 0
    std::vector<int> cibles;  // the combatants it has hit already, in order
    bool operator==(const DegatsEnAttente &) const = default;
};

// A whole fight as it stands.
struct Scene {
    int round = 0;             // 0: not started
    std::optional<int> actif;  // the number of the combatant whose turn it is
    std::optional<DegatsEnAttente> degats;
    std::optional<int> defense_adverse;
    std::optional<int> arme;  // its number in armes.toml
    int prochain_numero = 1;
    int prochain_groupe = 1;
    int prochain_arrivee = 1;
    std::vector<Combattant> combattants;  // in the order of play

    Combattant *trouver(int numero);
    const Combattant *trouver(int numero) const;
    bool operator==(const Scene &) const = default;
};

// A line of the journal.
struct LigneJournal {
    long long seq = 0;
    std::string commande;
    std::string texte;
    bool annulee = false;
};

// A fight of the history.
struct ResumeCombat {
    long long id = 0;
    std::string debut;
    std::string fin;  // empty: the current one
    long long commandes = 0;
    long long combattants = 0;
    int round = 0;
};

class Base;

// One change in progress (BEGIN IMMEDIATE ... COMMIT).  Rolled back when
// destroyed without valider: nothing of it is then kept.
class Transaction {
public:
    explicit Transaction(Base &base);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // The fight as it stands in this transaction.
    Scene scene();
    // Records a command: the fight before it is kept for undo, then it
    // becomes apres.  Drops the commands undone before it (no redo past a
    // new command).
    void enregistrer(std::string_view commande, std::string_view texte, const Scene &apres);
    // Undoes the last command of the fight (its text, or none when there
    // is nothing left to undo).
    std::optional<std::string> annuler();
    // Redoes the last command undone (its text, or none).
    std::optional<std::string> retablir();
    // Closes the current fight (kept) and starts an empty one.
    void nouveau_combat();
    void valider();

private:
    Base &base_;
    bool finie_ = false;
};

class Base {
public:
    // Opens (creating it when missing) the database of the folder.  Throws
    // Erreur, or ErreurBaseAbimee after keeping a damaged file aside.
    explicit Base(const std::filesystem::path &dossier);
    ~Base();
    Base(const Base &) = delete;
    Base &operator=(const Base &) = delete;

    // The fight as it stands (a read of its own).
    Scene scene();
    // The last lines of the current fight's journal, oldest first.
    std::vector<LigneJournal> journal(int combien);
    long long combat_courant();
    std::vector<ResumeCombat> historique();

    const std::filesystem::path &fichier() const { return fichier_; }
    // A number that changes when another connection commits to the
    // database (PRAGMA data_version): a window sees other writers by it.
    long long version_donnees();

    sqlite3 *connexion() { return db_; }

    // Reads every page of the file: throws ErreurBaseAbimee, after keeping
    // the file aside, when one is damaged.  Its cost grows with the file:
    // for a window's opening and for --verifier, not for each command.
    void verifier();

    // Throws the French error for a SQLite status (after a failed call).
    [[noreturn]] void echouer(int statut);

private:
    friend class Transaction;
    void ouvrir();
    int version_ecrite();
    void verifier_version(int version);
    void migrer();
    void exec(const char *sql);
    std::filesystem::path fichier_;
    sqlite3 *db_ = nullptr;
    long long combat_ = 0;
};

// The values combat, attaque and armes share, each change one command of
// the fight's journal (so that combat's undo takes it back), made in the
// transaction given: the only way they are written, by the programs and
// their tests alike.
void poser_degats_en_attente(Transaction &t, long long valeur, std::string_view source);
void poser_defense_adverse(Transaction &t, std::optional<int> defense);
// The weapon by its number in armes.toml and its name; none: no weapon.
void poser_arme_courante(Transaction &t, std::optional<int> numero, std::optional<std::string_view> nom);

// Moves a damaged database (and its journal) aside under a new name that
// no file has; gives the new name.  Throws Erreur when it cannot.
std::filesystem::path mettre_de_cote(const std::filesystem::path &fichier);

}  // namespace table
