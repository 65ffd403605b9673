// SPDX-License-Identifier: MIT
#include "table/etat.hpp"

#include "table/dossier.hpp"
#include "table/erreur.hpp"
#include "table/textes.hpp"

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <iterator>
#include <string_view>
#include <utility>

namespace table {

namespace fs = std::filesystem;

// Where each copy of a fight lives: the tables scene, combattant, porte and
// rappel hold rows for several copies, told apart by their key (cle):
//   -F          the live state of fight F
//   2*S         the fight as it was before journal entry S (for undo)
//   2*S + 1     the fight as it was after entry S, once undone (for redo)
namespace {

// Version 1, run by creer_schema on a new file before the migrations. Combat ids and journal seqs
// start at 1, so live keys are negative and the undo and redo keys are 2 or more; these never
// meet. AUTOINCREMENT keeps a deleted entry's seq, and so its keys, from being reused.
constexpr const char *schema = R"sql(
CREATE TABLE combat(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  debut TEXT NOT NULL,
  fin TEXT);
CREATE TABLE journal(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  combat INTEGER NOT NULL,
  commande TEXT NOT NULL,
  texte TEXT NOT NULL,
  annulee INTEGER NOT NULL DEFAULT 0,
  moment TEXT NOT NULL);
CREATE INDEX journal_par_combat ON journal(combat, annulee, seq);
CREATE TABLE scene(
  cle INTEGER PRIMARY KEY,
  round INTEGER NOT NULL,
  actif INTEGER,
  degats INTEGER,
  degats_source TEXT,
  defense_adverse INTEGER,
  arme INTEGER,
  prochain_numero INTEGER NOT NULL,
  prochain_groupe INTEGER NOT NULL,
  prochain_arrivee INTEGER NOT NULL);
CREATE TABLE combattant(
  cle INTEGER NOT NULL,
  numero INTEGER NOT NULL,
  rang INTEGER NOT NULL,
  nom TEXT NOT NULL,
  camp TEXT NOT NULL,
  initiative INTEGER,
  bonus INTEGER NOT NULL,
  departage INTEGER NOT NULL,
  groupe INTEGER NOT NULL,
  arrivee INTEGER NOT NULL,
  pv INTEGER NOT NULL,
  pv_max INTEGER NOT NULL,
  pv_temp INTEGER NOT NULL,
  defense INTEGER NOT NULL,
  PRIMARY KEY(cle, numero)) WITHOUT ROWID;
CREATE TABLE porte(
  cle INTEGER NOT NULL,
  numero INTEGER NOT NULL,
  rang INTEGER NOT NULL,
  nom TEXT NOT NULL,
  rounds INTEGER,
  concentration INTEGER NOT NULL,
  PRIMARY KEY(cle, numero, rang)) WITHOUT ROWID;
CREATE TABLE rappel(
  cle INTEGER NOT NULL,
  numero INTEGER NOT NULL,
  rang INTEGER NOT NULL,
  dd INTEGER NOT NULL,
  PRIMARY KEY(cle, numero, rang)) WITHOUT ROWID;
)sql";

// The changes of the schema since its first version, in order: migration i
// brings a database from version i + 1 to i + 2.  Each runs in the
// transaction that sets user_version, so that it is never half done.
constexpr const char *migrations[] = {
    // Version 2: a fight played by its rules.  Who has played in the round
    // (those up to the active one in an ongoing fight), the roster's notes,
    // the rolls against death, whether a condition's bearer has begun a
    // turn under it (those already borne, yes), whether pending damage came
    // from a critical hit and whom it has hit.
    R"sql(
ALTER TABLE scene ADD COLUMN degats_critique INTEGER NOT NULL DEFAULT 0;
ALTER TABLE combattant ADD COLUMN a_joue INTEGER NOT NULL DEFAULT 0;
ALTER TABLE combattant ADD COLUMN notes TEXT NOT NULL DEFAULT '';
ALTER TABLE combattant ADD COLUMN jets_reussites INTEGER;
ALTER TABLE combattant ADD COLUMN jets_echecs INTEGER;
ALTER TABLE combattant ADD COLUMN jets_stable INTEGER;
ALTER TABLE combattant ADD COLUMN jets_mort INTEGER;
ALTER TABLE porte ADD COLUMN entame INTEGER NOT NULL DEFAULT 1;
CREATE TABLE cible(
  cle INTEGER NOT NULL,
  rang INTEGER NOT NULL,
  numero INTEGER NOT NULL,
  PRIMARY KEY(cle, rang)) WITHOUT ROWID;
UPDATE combattant SET a_joue = 1 WHERE rang <= (
  SELECT k.rang FROM scene s JOIN combattant k ON k.cle = s.cle AND k.numero = s.actif
  WHERE s.cle = combattant.cle);
)sql",
};

// creer_schema runs migrations[v - 1] for each v from the file's version upward, so a database at
// version 2 never runs the first entry again. A change of shape goes in a new entry at the end,
// which raises this count.
constexpr int version_schema = 1 + static_cast<int>(std::size(migrations));

// The columns of each copy table after its key, for the copies between keys.
constexpr std::pair<const char *, const char *> tables_copie[] = {
    // clang-format off
    {"scene", "round, actif, degats, degats_source, defense_adverse, arme, prochain_numero, prochain_groupe, "
              "prochain_arrivee, degats_critique"},
    {"combattant", "numero, rang, nom, camp, initiative, bonus, departage, groupe, arrivee, pv, pv_max, pv_temp, defense, "
                   "a_joue, notes, jets_reussites, jets_echecs, jets_stable, jets_mort"},
    {"porte", "numero, rang, nom, rounds, concentration, entame"},
    {"rappel", "numero, rang, dd"},
    {"cible", "rang, numero"},
    // clang-format on
};

// A prepared statement, finalized when done.
class Requete {
public:
    // echouer throws on every path. A Requete that exists therefore holds a prepared statement,
    // and a failed one never reaches its destructor.
    Requete(Base &base, const char *sql) : base_{base} {
        if (const int rc = sqlite3_prepare_v2(base.connexion(), sql, -1, &st_, nullptr); rc != SQLITE_OK) {
            sqlite3_finalize(st_);
            st_ = nullptr;
            base.echouer(rc);
        }
    }
    ~Requete() { sqlite3_finalize(st_); }
    Requete(const Requete &) = delete;
    Requete &operator=(const Requete &) = delete;

    // Parameters are numbered from 1. Each lier returns the statement so binds can be chained.
    Requete &lier(int i, long long v) {
        verifier(sqlite3_bind_int64(st_, i, v));
        return *this;
    }
    Requete &lier(int i, std::string_view v) {
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text, so a view of a temporary
        // may end before the step.
        verifier(sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    template <class T>
    Requete &lier(int i, const std::optional<T> &v) {
        // Any optional number is bound as a 64-bit integer, and an empty one as NULL.
        if (v) return lier(i, static_cast<long long>(*v));
        verifier(sqlite3_bind_null(st_, i));
        return *this;
    }
    // Steps once: true while a row is there.
    bool ligne() {
        // Any code other than a row or done goes to echouer, which throws; callers only ever see
        // true or false.
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        base_.echouer(rc);
    }
    void executer() {
        // Steps until done and drops any rows; it is used for inserts, updates and deletes.
        while (ligne()) {}
    }
    // Makes the statement ready to run again with new values; ecrire_scene reuses each insert this
    // way, one row at a time.
    void reinitialiser() {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
    long long entier(int c) const { return sqlite3_column_int64(st_, c); }
    // Truncates to int; it is used for columns written from int fields.
    int petit(int c) const { return static_cast<int>(sqlite3_column_int64(st_, c)); }
    // The readers test NULL before optional columns, because SQLite reads NULL as 0 through
    // column_int64.
    bool nul(int c) const { return sqlite3_column_type(st_, c) == SQLITE_NULL; }
    std::string texte(int c) const {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st_, c));
        // A NULL gives an empty string. The length comes from column_bytes, so a zero byte inside
        // the text does not cut it short.
        return t == nullptr ? std::string{} : std::string{t, static_cast<std::size_t>(sqlite3_column_bytes(st_, c))};
    }

private:
    void verifier(int rc) {
        if (rc != SQLITE_OK) base_.echouer(rc);
    }
    Base &base_;
    sqlite3_stmt *st_ = nullptr;
};

// Empties one copy in every copy table; with key -F this clears the live state of fight F.
void effacer(Base &b, long long cle) {
    for (const auto &[table, colonnes] : tables_copie) {
        (void)colonnes;
        // A table name cannot be a parameter, so it is joined into the SQL from tables_copie; only
        // the key is bound.
        Requete{b, (std::string{"DELETE FROM "} + table + " WHERE cle = ?").c_str()}.lier(1, cle).executer();
    }
}

// The target is cleared first, so no rows of an older copy remain. Copying from a key with no rows
// leaves the target empty.
void copier(Base &b, long long de, long long vers) {
    effacer(b, vers);
    for (const auto &[table, colonnes] : tables_copie) {
        // For rappel this gives "INSERT INTO rappel (cle, numero, rang, dd) SELECT ?, numero,
        // rang, dd FROM rappel WHERE cle = ?"; the rows are copied with their key rewritten.
        const std::string sql = std::string{"INSERT INTO "} + table + " (cle, " + colonnes + ") SELECT ?, " + colonnes +
                                " FROM " + table + " WHERE cle = ?";
        Requete{b, sql.c_str()}.lier(1, vers).lier(2, de).executer();
    }
}

// The journal's entry that undo takes back (the last one still done) or,
// with `annulee`, that redo brings back (the first one undone).
struct EntreeJournal {
    long long seq = 0;
    std::string commande;
};
// enregistrer deletes undone entries before adding one, so undone entries always have the highest
// seqs. Undo takes the highest still done; redo takes the lowest undone, which is the one undone
// most recently.
std::optional<EntreeJournal> entree_a_reprendre(Base &b, long long combat, bool annulee) {
    Requete r{b, annulee
                     ? "SELECT seq, commande FROM journal WHERE combat = ? AND annulee = 1 ORDER BY seq LIMIT 1"
                     : "SELECT seq, commande FROM journal WHERE combat = ? AND annulee = 0 ORDER BY seq DESC LIMIT 1"};
    r.lier(1, combat);
    if (!r.ligne()) return std::nullopt;
    return EntreeJournal{r.entier(0), r.texte(1)};
}

Scene lire_scene(Base &b, long long cle) {
    Scene s;
    {
        Requete r{b,
                  "SELECT round, actif, degats, degats_source, defense_adverse, arme, prochain_numero, "
                  "prochain_groupe, prochain_arrivee, degats_critique FROM scene WHERE cle = ?"};
        r.lier(1, cle);
        // Without a scene row, the default Scene is returned and no combatants are read.
        if (!r.ligne()) return s;
        s.round = r.petit(0);
        if (!r.nul(1)) s.actif = r.petit(1);
        // The damage's amount, source and critical flag are read here; its targets come from the
        // cible table further down.
        if (!r.nul(2)) s.degats = DegatsEnAttente{r.entier(2), r.texte(3), r.entier(9) != 0, {}};
        if (!r.nul(4)) s.defense_adverse = r.petit(4);
        if (!r.nul(5)) s.arme = r.petit(5);
        s.prochain_numero = r.petit(6);
        s.prochain_groupe = r.petit(7);
        s.prochain_arrivee = r.petit(8);
    }
    {
        Requete r{b,
                  "SELECT numero, nom, camp, initiative, bonus, departage, groupe, arrivee, pv, pv_max, pv_temp, "
                  "defense, a_joue, notes, jets_reussites, jets_echecs, jets_stable, jets_mort FROM combattant "
                  "WHERE cle = ? ORDER BY rang"};
        r.lier(1, cle);
        while (r.ligne()) {
            Combattant c;
            c.numero = r.petit(0);
            c.nom = r.texte(1);
            c.camp = r.texte(2);
            if (!r.nul(3)) c.initiative = r.entier(3);
            c.bonus = r.petit(4);
            c.departage = r.entier(5);
            c.groupe = r.petit(6);
            c.arrivee = r.petit(7);
            c.pv = r.entier(8);
            c.pv_max = r.entier(9);
            c.pv_temp = r.entier(10);
            c.defense = r.petit(11);
            c.a_joue = r.entier(12) != 0;
            c.notes = r.texte(13);
            // All four roll columns are written together, either all NULL or all set, so the
            // successes column alone decides.
            if (!r.nul(14)) c.jets = JetsContreLaMort{r.petit(14), r.petit(15), r.entier(16) != 0, r.entier(17) != 0};
            s.combattants.push_back(std::move(c));
        }
    }
    {
        Requete r{b,
                  "SELECT numero, nom, rounds, concentration, entame FROM porte WHERE cle = ? ORDER BY numero, rang"};
        r.lier(1, cle);
        while (r.ligne())
            if (Combattant *c = s.trouver(r.petit(0))) {
                EtatPorte e{r.texte(1), std::nullopt, r.entier(3) != 0, r.entier(4) != 0};
                if (!r.nul(2)) e.rounds = r.petit(2);
                c->etats.push_back(std::move(e));
            }
    }
    {
        Requete r{b, "SELECT numero, dd FROM rappel WHERE cle = ? ORDER BY numero, rang"};
        r.lier(1, cle);
        while (r.ligne())
            if (Combattant *c = s.trouver(r.petit(0))) c->concentration_dd.push_back(r.entier(1));
    }
    // Targets are written only with pending damage, so they are read only then.
    if (s.degats) {
        Requete r{b, "SELECT numero FROM cible WHERE cle = ? ORDER BY rang"};
        r.lier(1, cle);
        while (r.ligne()) s.degats->cibles.push_back(r.petit(0));
    }
    return s;
}

void ecrire_scene(Base &b, long long cle, const Scene &s) {
    // The copy is written whole: erased first, then every row inserted again.
    effacer(b, cle);
    Requete{b,
            "INSERT INTO scene (cle, round, actif, degats, degats_source, defense_adverse, arme, prochain_numero, "
            "prochain_groupe, prochain_arrivee, degats_critique) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"}
        .lier(1, cle)
        .lier(2, s.round)
        .lier(3, s.actif)
        .lier(4, s.degats ? std::optional<long long>{s.degats->valeur} : std::nullopt)
        .lier(5, s.degats ? std::string_view{s.degats->source} : std::string_view{})
        .lier(6, s.defense_adverse)
        .lier(7, s.arme)
        .lier(8, s.prochain_numero)
        .lier(9, s.prochain_groupe)
        .lier(10, s.prochain_arrivee)
        .lier(11, s.degats && s.degats->critique ? 1 : 0)
        .executer();
    if (s.degats) {
        Requete k{b, "INSERT INTO cible (cle, rang, numero) VALUES (?, ?, ?)"};
        long long rang = 0;
        for (const int n : s.degats->cibles) {
            // The target's rang is its position, so the reader's ORDER BY rang gives back the same
            // order.
            k.lier(1, cle).lier(2, rang++).lier(3, n).executer();
            k.reinitialiser();
        }
    }
    Requete c{b,
              "INSERT INTO combattant (cle, numero, rang, nom, camp, initiative, bonus, departage, groupe, arrivee, "
              "pv, pv_max, pv_temp, defense, a_joue, notes, jets_reussites, jets_echecs, jets_stable, jets_mort) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"};
    Requete p{b,
              "INSERT INTO porte (cle, numero, rang, nom, rounds, concentration, entame) VALUES (?, ?, ?, ?, ?, ?, ?)"};
    Requete r{b, "INSERT INTO rappel (cle, numero, rang, dd) VALUES (?, ?, ?, ?)"};
    // Two combatants with the same number break the (cle, numero) key. The insert then fails and
    // echouer throws.
    long long rang = 0;
    for (const Combattant &x : s.combattants) {
        c.lier(1, cle).lier(2, x.numero).lier(3, rang++).lier(4, x.nom).lier(5, x.camp).lier(6, x.initiative);
        c.lier(7, x.bonus).lier(8, x.departage).lier(9, x.groupe).lier(10, x.arrivee).lier(11, x.pv);
        c.lier(12, x.pv_max).lier(13, x.pv_temp).lier(14, x.defense).lier(15, x.a_joue ? 1 : 0).lier(16, x.notes);
        // Makes the four roll columns NULL without rolls, or the given field of the rolls with
        // them.
        const auto jets = [&](auto champ) { return x.jets ? std::optional<long long>{champ(*x.jets)} : std::nullopt; };
        c.lier(17, jets([](const JetsContreLaMort &j) { return j.reussites; }));
        c.lier(18, jets([](const JetsContreLaMort &j) { return j.echecs; }));
        c.lier(19, jets([](const JetsContreLaMort &j) { return j.stable ? 1 : 0; }));
        c.lier(20, jets([](const JetsContreLaMort &j) { return j.mort ? 1 : 0; })).executer();
        c.reinitialiser();
        // The condition and reminder ranks restart at 0 for each combatant, matching their (cle,
        // numero, rang) keys.
        long long i = 0;
        for (const EtatPorte &e : x.etats) {
            p.lier(1, cle).lier(2, x.numero).lier(3, i++).lier(4, e.nom).lier(5, e.rounds);
            p.lier(6, e.concentration ? 1 : 0).lier(7, e.entame ? 1 : 0).executer();
            p.reinitialiser();
        }
        i = 0;
        for (const long long dd : x.concentration_dd) {
            r.lier(1, cle).lier(2, x.numero).lier(3, i++).lier(4, dd).executer();
            r.reinitialiser();
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------

bool Combattant::concentre() const {
    // True as soon as any condition is marked for concentration.
    for (const auto &e : etats)
        if (e.concentration) return true;
    return false;
}

// Returns the first combatant with that number, or null; the search is linear.
Combattant *Scene::trouver(int numero) {
    for (auto &c : combattants)
        if (c.numero == numero) return &c;
    return nullptr;
}
const Combattant *Scene::trouver(int numero) const {
    for (const auto &c : combattants)
        if (c.numero == numero) return &c;
    return nullptr;
}

fs::path mettre_de_cote(const fs::path &fichier) {
    // The damaged file gets the name file.abimee-YYYYMMDD-HHMMSS in local time, then -1, -2 and so
    // on when that name is taken, for up to 1000 tries.
    char moment[32];
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    std::strftime(moment, sizeof moment, "%Y%m%d-%H%M%S", &tm);
    for (int n = 0; n < 1000; ++n) {
        std::string nom = fichier.string() + ".abimee-" + moment;
        if (n > 0) nom.append("-").append(std::to_string(n));
        // link refuses an existing name: nothing is ever overwritten.
        if (::link(fichier.c_str(), nom.c_str()) != 0) {
            if (errno == EEXIST) continue;
            throw Erreur{remplir(textes::base_abimee_non_deplacee, {fichier.string(), texte_errno(errno)})};
        }
        // The rollback journal belongs to the damaged file: it goes with it.
        for (const char *suffixe : {"-journal", "-wal", "-shm"}) {
            const std::string j = fichier.string() + suffixe;
            // A side file is removed only after its link has been made; if the link fails, the
            // file is left where it is.
            if (::access(j.c_str(), F_OK) == 0 && ::link(j.c_str(), (nom + suffixe).c_str()) == 0) ::unlink(j.c_str());
        }
        ::unlink(fichier.c_str());
        return nom;
    }
    // When all 1000 names are taken, the error is reported with EEXIST's text.
    throw Erreur{remplir(textes::base_abimee_non_deplacee, {fichier.string(), texte_errno(EEXIST)})};
}

Base::Base(const fs::path &dossier) : fichier_{dossier / nom_base} {
    try {
        // A throwing constructor never runs the destructor, so this closes any connection that
        // open left behind.
        ouvrir();
    } catch (...) {
        if (db_ != nullptr) sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

Base::~Base() {
    if (db_ != nullptr) sqlite3_close_v2(db_);
}

void Base::exec(const char *sql) {
    if (const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); rc != SQLITE_OK) echouer(rc);
}

void Base::echouer(int statut) {
    // Extended codes are on, and their low byte is the primary code, so SQLITE_IOERR_WRITE counts
    // as SQLITE_IOERR.
    const int primaire = statut & 0xff;
    // The system errno tells a full disk from a read-only or forbidden one behind an I/O error.
    const int numero = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
    const std::string detail = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(statut);
    // The connection is closed before the file is moved. Afterwards db_ is null, which the
    // destructor and the rollback checks test for.
    if (primaire == SQLITE_CORRUPT || primaire == SQLITE_NOTADB) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        const fs::path ailleurs = mettre_de_cote(fichier_);
        throw ErreurBaseAbimee{remplir(textes::base_abimee, {fichier_.string(), ailleurs.string()})};
    }
    if (primaire == SQLITE_FULL || (primaire == SQLITE_IOERR && (numero == ENOSPC || numero == EDQUOT)))
        throw Erreur{std::string{textes::base_pleine}};
    if (primaire == SQLITE_READONLY || primaire == SQLITE_CANTOPEN || primaire == SQLITE_PERM ||
        (primaire == SQLITE_IOERR && (numero == EROFS || numero == EACCES || numero == EPERM)))
        throw Erreur{remplir(textes::base_lecture_seule, {fichier_.string()})};
    if (primaire == SQLITE_BUSY || primaire == SQLITE_LOCKED)
        throw Erreur{remplir(textes::base_occupee, {std::to_string(delai_occupee_ms / 1000)})};
    throw Erreur{remplir(textes::base_erreur, {fichier_.string(), detail})};
}

void Base::ouvrir() {
    // SQLite may return a handle even when opening fails; the constructor closes it.
    const int rc = sqlite3_open_v2(fichier_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) echouer(rc);
    sqlite3_extended_result_codes(db_, 1);
    // Waits up to delai_occupee_ms for another program's lock before a busy error.
    sqlite3_busy_timeout(db_, delai_occupee_ms);
    // A damaged file shows here: the header, then every page's structure.
    int version = 0;
    {
        Requete r{*this, "PRAGMA user_version"};
        // A new, empty file reads as version 0.
        if (r.ligne()) version = r.petit(0);
    }
    {
        Requete r{*this, "PRAGMA quick_check(1)"};
        // quick_check(1) stops at the first problem. Any answer but "ok" counts as damage, so the
        // file is moved aside before anything is written to it.
        if (r.ligne() && r.texte(0) != "ok") echouer(SQLITE_CORRUPT);
    }
    // A file from a newer schema is refused before it is written, since this code does not know
    // its tables.
    if (version > version_schema)
        throw Erreur{remplir(textes::base_trop_recente, {fichier_.string(), std::to_string(version)})};
    // Durable at each commit, also against the machine stopping.
    exec("PRAGMA synchronous = FULL");
    // Version 0 builds the schema, and a lower version only migrates.
    if (version < version_schema) creer_schema();
}

void Base::creer_schema() {
    // BEGIN IMMEDIATE takes the write lock at once, so two programs opening the same new file
    // cannot both build it.
    exec("BEGIN IMMEDIATE");
    try {
        int version = 0;
        {
            Requete r{*this, "PRAGMA user_version"};
            if (r.ligne()) version = r.petit(0);
        }
        // Another program may have made or migrated it while this one
        // waited.
        if (version == 0) {
            exec(schema);
            version = 1;
        }
        // A new file runs the schema and then migrations[0]; a file at version 1 runs only
        // migrations[0], and both end at 2.
        for (; version < version_schema; ++version) exec(migrations[version - 1]);
        // The version changes in the same transaction as the steps, so a failed step leaves both
        // the tables and the version as they were.
        exec(("PRAGMA user_version = " + std::to_string(version_schema)).c_str());
        exec("COMMIT");
    } catch (...) {
        // Rolls back only while a transaction is open; after a damaged file, db_ is null.
        if (db_ != nullptr && sqlite3_get_autocommit(db_) == 0)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

long long Base::combat_courant() {
    // The newest fight without an end is current. 0 means none, since ids start at 1.
    Requete r{*this, "SELECT id FROM combat WHERE fin IS NULL ORDER BY id DESC LIMIT 1"};
    return r.ligne() ? r.entier(0) : 0;
}

Scene Base::scene() {
    // The fight id and its rows are read in one transaction, so they belong together. Without a
    // current fight the Scene is empty.
    exec("BEGIN");
    try {
        const long long c = combat_courant();
        Scene s = c != 0 ? lire_scene(*this, -c) : Scene{};
        exec("COMMIT");
        return s;
    } catch (...) {
        if (db_ != nullptr && sqlite3_get_autocommit(db_) == 0)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::vector<LigneJournal> Base::journal(int combien) {
    std::vector<LigneJournal> r;
    const long long c = combat_courant();
    Requete q{*this,
              "SELECT seq, commande, texte, annulee FROM journal WHERE combat = ? AND annulee = 0 "
              "ORDER BY seq DESC LIMIT ?"};
    // With no current fight c is 0, no rows match, and the list is empty. Undone entries are never
    // listed.
    q.lier(1, c).lier(2, combien);
    while (q.ligne()) r.insert(r.begin(), LigneJournal{q.entier(0), q.texte(1), q.texte(2), q.entier(3) != 0});
    return r;
}

std::vector<ResumeCombat> Base::historique() {
    std::vector<ResumeCombat> r;
    Requete q{*this,
              "SELECT c.id, c.debut, ifnull(c.fin, ''), "
              "(SELECT count(*) FROM journal j WHERE j.combat = c.id AND j.annulee = 0), "
              "(SELECT count(*) FROM combattant k WHERE k.cle = -c.id), "
              "ifnull((SELECT round FROM scene s WHERE s.cle = -c.id), 0) FROM combat c ORDER BY c.id"};
    while (q.ligne())
        r.push_back(ResumeCombat{q.entier(0), q.texte(1), q.texte(2), q.entier(3), q.entier(4), q.petit(5)});
    return r;
}

void Base::modifier(std::string_view commande, std::string_view texte, const std::function<void(Scene &)> &f) {
    // If f throws, the Transaction's destructor rolls back, so neither the journal nor the scene
    // changes.
    Transaction t{*this};
    Scene s = t.scene();
    f(s);
    t.enregistrer(commande, texte, s);
    t.valider();
}

// Each reads the whole scene in a transaction of its own.
std::optional<DegatsEnAttente> Base::degats_en_attente() { return scene().degats; }
std::optional<int> Base::defense_adverse() { return scene().defense_adverse; }
std::optional<int> Base::arme_courante() { return scene().arme; }

void Base::poser_degats_en_attente(long long valeur, std::string_view source) {
    modifier(source, "dégâts en attente : " + std::to_string(valeur) + " (" + std::string{source} + ")", [&](Scene &s) {
        // New damage starts with no targets and is not critical.
        s.degats = DegatsEnAttente{valeur, std::string{source}, false, {}};
    });
}
void Base::poser_defense_adverse(std::optional<int> defense) {
    modifier("défense adverse", defense ? "défense adverse : " + std::to_string(*defense) : "défense adverse effacée",
             [&](Scene &s) { s.defense_adverse = defense; });
}
void Base::poser_arme_courante(std::optional<int> arme) {
    modifier("arme", arme ? "arme courante : " + std::to_string(*arme) : "plus d'arme courante",
             [&](Scene &s) { s.arme = arme; });
}

// ---------------------------------------------------------------------------

Transaction::Transaction(Base &base) : base_{base} {
    // Takes the write lock at once, so the read of the current fight and the writes that follow
    // see no other program in between.
    base_.exec("BEGIN IMMEDIATE");
    try {
        base_.combat_ = base_.combat_courant();
        // A fight is opened when none is current, so every entry belongs to one.
        if (base_.combat_ == 0) nouveau_combat();
    } catch (...) {
        // The destructor does not run when the constructor throws, so the rollback is done here.
        if (base_.db_ != nullptr && sqlite3_get_autocommit(base_.db_) == 0)
            sqlite3_exec(base_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

Transaction::~Transaction() {
    // Without valider, everything written under the Transaction is rolled back, including after an
    // exception.
    if (!finie_ && base_.db_ != nullptr && sqlite3_get_autocommit(base_.db_) == 0)
        sqlite3_exec(base_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

Scene Transaction::scene() { return lire_scene(base_, -base_.combat_); }

// After entry 7, key 14 holds the fight as it was before the command and -F holds it after. Undo
// later keeps the after state at 15 and restores 14.
void Transaction::enregistrer(std::string_view commande, std::string_view texte, const Scene &apres) {
    const long long c = base_.combat_;
    {
        // The commands undone are forgotten once another is made.
        std::vector<long long> annulees;
        Requete r{base_, "SELECT seq FROM journal WHERE combat = ? AND annulee = 1"};
        r.lier(1, c);
        while (r.ligne()) annulees.push_back(r.entier(0));
        // Each undone entry's two copies go with it, since redo can no longer reach them.
        for (const long long s : annulees) {
            effacer(base_, 2 * s);
            effacer(base_, 2 * s + 1);
        }
        if (!annulees.empty())
            Requete{base_, "DELETE FROM journal WHERE combat = ? AND annulee = 1"}.lier(1, c).executer();
    }
    Requete{base_,
            "INSERT INTO journal (combat, commande, texte, moment) VALUES (?, ?, ?, "
            "strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))"}
        .lier(1, c)
        .lier(2, commande)
        .lier(3, texte)
        .executer();
    // seq is the table's INTEGER PRIMARY KEY and so its rowid. It must be read now, before
    // copier's inserts change the last rowid.
    const long long seq = sqlite3_last_insert_rowid(base_.db_);
    // The before state is saved before ecrire_scene overwrites the live copy.
    copier(base_, -c, 2 * seq);
    ecrire_scene(base_, -c, apres);
}

std::optional<std::string> Transaction::annuler() {
    const long long c = base_.combat_;
    auto e = entree_a_reprendre(base_, c, false);
    if (!e) return std::nullopt;
    // The current state goes to 2*S+1 first, so redo has it, then copy 2*S becomes live again; 2*S
    // is kept for a later undo after a redo.
    copier(base_, -c, 2 * e->seq + 1);
    copier(base_, 2 * e->seq, -c);
    Requete{base_, "UPDATE journal SET annulee = 1 WHERE seq = ?"}.lier(1, e->seq).executer();
    return std::move(e->commande);
}

std::optional<std::string> Transaction::retablir() {
    const long long c = base_.combat_;
    auto e = entree_a_reprendre(base_, c, true);
    if (!e) return std::nullopt;
    // The copy 2*S+1 is removed once restored; a later undo makes it again from the live state.
    copier(base_, 2 * e->seq + 1, -c);
    effacer(base_, 2 * e->seq + 1);
    Requete{base_, "UPDATE journal SET annulee = 0 WHERE seq = ?"}.lier(1, e->seq).executer();
    return std::move(e->commande);
}

void Transaction::nouveau_combat() {
    // Ends any fight still open before the new one starts.
    Requete{base_, "UPDATE combat SET fin = strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime') WHERE fin IS NULL"}
        .executer();
    Requete{base_, "INSERT INTO combat (debut) VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))"}.executer();
    base_.combat_ = sqlite3_last_insert_rowid(base_.db_);
    // An empty scene row is written so lire_scene finds the new fight.
    ecrire_scene(base_, -base_.combat_, Scene{});
}

void Transaction::valider() {
    // finie_ is set only after COMMIT succeeds; if COMMIT throws, the destructor still rolls back.
    base_.exec("COMMIT");
    finie_ = true;
}

}  // namespace table
