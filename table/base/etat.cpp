// SPDX-License-Identifier: MIT
#include "table/base/etat.hpp"

#include "table/base/dossier.hpp"
#include "table/socle/erreur.hpp"
#include "table/base/schema.hpp"
#include "table/socle/textes.hpp"

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <initializer_list>
#include <system_error>
#include <string_view>
#include <utility>

namespace table {

namespace fs = std::filesystem;

// Where each copy of a fight lives: the tables scene, combattant, porte,
// rappel and cible hold rows for several copies, told apart by their key (cle):
//   -F          the live state of fight F
//   2*S         the fight as it was before journal entry S (for undo)
//   2*S + 1     the fight as it was after entry S, once undone (for redo)
namespace {

// The tables that hold copies of a fight, told apart by their key.  Their
// columns are read from the database itself, so that a column added by a
// migration is copied for undo with no list to keep in step.
constexpr const char *tables_copie[] = {"scene", "combattant", "porte", "rappel", "cible"};

// A prepared statement, finalized when done.
class Requete {
public:
    // Prepares sql on the base's connection. On failure the half-made statement is finalized and
    // echouer throws, so every constructed Requete holds a prepared statement.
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

    Requete &lier(int i, long long v) {
        verifier(sqlite3_bind_int64(st_, i, v));
        return *this;
    }
    Requete &lier(int i, std::string_view v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may refer to a temporary that
        // dies right after the call.
        verifier(sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    template <class T>
    Requete &lier(int i, const std::optional<T> &v) {
        // An empty optional binds NULL. A value is widened to long long and bound as an integer.
        if (v) return lier(i, static_cast<long long>(*v));
        verifier(sqlite3_bind_null(st_, i));
        return *this;
    }
    // The same by the parameter's name (":pv").
    template <class T>
    Requete &lier(const char *nom, const T &v) {
        // The name includes its colon, as written in the SQL. An unknown name gives index 0, which
        // is reported as SQLITE_RANGE.
        const int i = sqlite3_bind_parameter_index(st_, nom);
        if (i == 0) base_.echouer(SQLITE_RANGE);
        return lier(i, v);
    }
    // Steps once: true while a row is there.
    bool ligne() {
        // Any result other than ROW or DONE goes to echouer. Every branch of echouer throws, so
        // the function never runs off its end.
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        base_.echouer(rc);
    }
    void executer() {
        while (ligne()) {}
    }
    void reinitialiser() {
        // Resets and then clears the bindings, so the next row starts with every parameter NULL
        // rather than with the previous row's values.
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
    long long entier(int c) const { return sqlite3_column_int64(st_, c); }
    int petit(int c) const { return static_cast<int>(sqlite3_column_int64(st_, c)); }
    bool nul(int c) const { return sqlite3_column_type(st_, c) == SQLITE_NULL; }
    std::string texte(int c) const {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st_, c));
        // The text pointer is fetched before the byte count. The length comes from
        // sqlite3_column_bytes, so embedded NULs are kept; a NULL column gives an empty string.
        return t == nullptr ? std::string{} : std::string{t, static_cast<std::size_t>(sqlite3_column_bytes(st_, c))};
    }
    // The same by the column's name, as the table names it.
    long long entier(std::string_view nom) const { return entier(colonne(nom)); }
    int petit(std::string_view nom) const { return petit(colonne(nom)); }
    bool nul(std::string_view nom) const { return nul(colonne(nom)); }
    std::string texte(std::string_view nom) const { return texte(colonne(nom)); }
    template <class T>
    std::optional<T> option(std::string_view nom) const {
        // A NULL column gives nullopt; otherwise the 64-bit value is cast to T.
        const int c = colonne(nom);
        if (nul(c)) return std::nullopt;
        return static_cast<T>(entier(c));
    }

private:
    void verifier(int rc) {
        if (rc != SQLITE_OK) base_.echouer(rc);
    }
    int colonne(std::string_view nom) const {
        // A linear search by exact name. A column absent from the result goes to echouer as
        // SQLITE_RANGE instead of silently reading another column.
        for (int c = 0, n = sqlite3_column_count(st_); c < n; ++c)
            if (nom == sqlite3_column_name(st_, c)) return c;
        base_.echouer(SQLITE_RANGE);
    }
    Base &base_;
    sqlite3_stmt *st_ = nullptr;
};

// Removes every row stored under key cle from each of the copy tables.
void effacer(Base &b, long long cle) {
    for (const char *table : tables_copie)
        Requete{b, (std::string{"DELETE FROM "} + table + " WHERE cle = ?").c_str()}.lier(1, cle).executer();
}

// The columns of a copy table after its key, as the database has them now.
std::string colonnes_copiees(Base &b, const char *table) {
    std::string r;
    // Columns come in declaration order (cid). cle is left out because copier supplies the new key
    // itself.
    Requete q{b, "SELECT name FROM pragma_table_info(?) WHERE name <> 'cle' ORDER BY cid"};
    q.lier(1, std::string_view{table});
    while (q.ligne()) r.append(r.empty() ? "" : ", ").append(q.texte("name"));
    return r;
}

void copier(Base &b, long long de, long long vers) {
    // The target is emptied first, so copying onto a key that already holds rows replaces them
    // instead of mixing. For example, copier(b, -3, 14) makes key 14 an exact copy of fight 3's
    // live state.
    effacer(b, vers);
    for (const char *table : tables_copie) {
        const std::string colonnes = colonnes_copiees(b, table);
        // The same column list is used in the INSERT and the SELECT, so columns line up by
        // position. The first ? is the new key and the second the source key.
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
// Undone entries are always the latest seqs, because enregistrer drops them before adding a new
// one. Undo therefore takes the highest entry still done, and redo the lowest undone, which is the
// one undone last.
std::optional<EntreeJournal> entree_a_reprendre(Base &b, long long combat, bool annulee) {
    Requete r{b, annulee
                     ? "SELECT seq, commande FROM journal WHERE combat = ? AND annulee = 1 ORDER BY seq LIMIT 1"
                     : "SELECT seq, commande FROM journal WHERE combat = ? AND annulee = 0 ORDER BY seq DESC LIMIT 1"};
    r.lier(1, combat);
    if (!r.ligne()) return std::nullopt;
    return EntreeJournal{r.entier(0), r.texte(1)};
}

// A key with no scene row gives a default Scene, and no other table is read.
Scene lire_scene(Base &b, long long cle) {
    Scene s;
    {
        Requete r{b, "SELECT * FROM scene WHERE cle = ?"};
        r.lier(1, cle);
        if (!r.ligne()) return s;
        s.round = r.petit("round");
        s.actif = r.option<int>("actif");
        // Pending damage exists only when degats is not NULL. Its targets are filled at the end
        // from cible.
        if (!r.nul("degats"))
            s.degats =
                DegatsEnAttente{r.entier("degats"), r.texte("degats_source"), r.entier("degats_critique") != 0, {}};
        s.defense_adverse = r.option<int>("defense_adverse");
        s.arme = r.option<int>("arme");
        s.prochain_numero = r.petit("prochain_numero");
        s.prochain_groupe = r.petit("prochain_groupe");
        s.prochain_arrivee = r.petit("prochain_arrivee");
    }
    {
        // Ordering by rang restores the order in which ecrire_scene wrote the combatants.
        Requete r{b, "SELECT * FROM combattant WHERE cle = ? ORDER BY rang"};
        r.lier(1, cle);
        while (r.ligne()) {
            Combattant c;
            c.numero = r.petit("numero");
            c.nom = r.texte("nom");
            c.camp = r.texte("camp");
            c.initiative = r.option<long long>("initiative");
            c.bonus = r.petit("bonus");
            c.departage = r.entier("departage");
            c.groupe = r.petit("groupe");
            c.arrivee = r.petit("arrivee");
            c.pv = r.entier("pv");
            c.pv_max = r.entier("pv_max");
            c.pv_temp = r.entier("pv_temp");
            c.defense = r.petit("defense");
            c.a_joue = r.entier("a_joue") != 0;
            c.notes = r.texte("notes");
            if (!r.nul("jets_reussites"))
                c.jets = JetsContreLaMort{r.petit("jets_reussites"), r.petit("jets_echecs"),
                                          r.entier("jets_stable") != 0, r.entier("jets_mort") != 0};
            s.combattants.push_back(std::move(c));
        }
    }
    {
        Requete r{b, "SELECT * FROM porte WHERE cle = ? ORDER BY numero, rang"};
        r.lier(1, cle);
        // Rows are attached to combatants by numero. A row whose numero matches no combatant is
        // dropped.
        while (r.ligne())
            if (Combattant *c = s.trouver(r.petit("numero")))
                c->etats.push_back(EtatPorte{r.texte("nom"), r.option<int>("rounds"), r.entier("concentration") != 0,
                                             r.entier("entame") != 0});
    }
    {
        Requete r{b, "SELECT * FROM rappel WHERE cle = ? ORDER BY numero, rang"};
        r.lier(1, cle);
        while (r.ligne())
            if (Combattant *c = s.trouver(r.petit("numero"))) c->concentration_dd.push_back(r.entier("dd"));
    }
    // cible is read only when there is pending damage to hold the targets.
    if (s.degats) {
        Requete r{b, "SELECT * FROM cible WHERE cle = ? ORDER BY rang"};
        r.lier(1, cle);
        while (r.ligne()) s.degats->cibles.push_back(r.petit("numero"));
    }
    return s;
}

// "INSERT INTO t (a, b) VALUES (:a, :b)": each value then bound by its name.
std::string insertion(std::string_view table, std::initializer_list<std::string_view> colonnes) {
    // For example, insertion("cible", {"cle", "rang", "numero"}) gives "INSERT INTO cible (cle,
    // rang, numero) VALUES (:cle, :rang, :numero)".
    std::string noms, valeurs;
    for (const std::string_view c : colonnes) {
        noms.append(noms.empty() ? "" : ", ").append(c);
        valeurs.append(valeurs.empty() ? ":" : ", :").append(c);
    }
    return "INSERT INTO " + std::string{table} + " (" + noms + ") VALUES (" + valeurs + ")";
}

void ecrire_scene(Base &b, long long cle, const Scene &s) {
    // Everything under the key is erased first, so writing always replaces the whole copy.
    effacer(b, cle);
    // degats is stored as NULL when there is no pending damage; that is the test lire_scene uses.
    const std::optional<long long> degats = s.degats ? std::optional{s.degats->valeur} : std::nullopt;
    Requete{b, insertion("scene", {"cle", "round", "actif", "degats", "degats_source", "defense_adverse", "arme",
                                   "prochain_numero", "prochain_groupe", "prochain_arrivee", "degats_critique"})
                   .c_str()}
        .lier(":cle", cle)
        .lier(":round", s.round)
        .lier(":actif", s.actif)
        .lier(":degats", degats)
        .lier(":degats_source", s.degats ? std::string_view{s.degats->source} : std::string_view{})
        .lier(":defense_adverse", s.defense_adverse)
        .lier(":arme", s.arme)
        .lier(":prochain_numero", s.prochain_numero)
        .lier(":prochain_groupe", s.prochain_groupe)
        .lier(":prochain_arrivee", s.prochain_arrivee)
        .lier(":degats_critique", s.degats && s.degats->critique ? 1 : 0)
        .executer();
    if (s.degats) {
        // Targets are ranked from 0 in cibles order, which lire_scene restores with ORDER BY rang.
        Requete k{b, insertion("cible", {"cle", "rang", "numero"}).c_str()};
        long long rang = 0;
        for (const int n : s.degats->cibles) {
            k.lier(":cle", cle).lier(":rang", rang++).lier(":numero", n).executer();
            k.reinitialiser();
        }
    }
    // The three statements are prepared once and reused for every combatant, state and DD, with
    // reinitialiser between rows.
    Requete c{b, insertion("combattant", {"cle",        "numero",         "rang",        "nom",         "camp",
                                          "initiative", "bonus",          "departage",   "groupe",      "arrivee",
                                          "pv",         "pv_max",         "pv_temp",     "defense",     "a_joue",
                                          "notes",      "jets_reussites", "jets_echecs", "jets_stable", "jets_mort"})
                     .c_str()};
    Requete p{b, insertion("porte", {"cle", "numero", "rang", "nom", "rounds", "concentration", "entame"}).c_str()};
    Requete r{b, insertion("rappel", {"cle", "numero", "rang", "dd"}).c_str()};
    long long rang = 0;
    for (const Combattant &x : s.combattants) {
        c.lier(":cle", cle).lier(":numero", x.numero).lier(":rang", rang++).lier(":nom", std::string_view{x.nom});
        c.lier(":camp", std::string_view{x.camp}).lier(":initiative", x.initiative).lier(":bonus", x.bonus);
        c.lier(":departage", x.departage).lier(":groupe", x.groupe).lier(":arrivee", x.arrivee).lier(":pv", x.pv);
        c.lier(":pv_max", x.pv_max).lier(":pv_temp", x.pv_temp).lier(":defense", x.defense);
        c.lier(":a_joue", x.a_joue ? 1 : 0).lier(":notes", std::string_view{x.notes});
        // Without death saves, all four jets columns are NULL. lire_scene tests only
        // jets_reussites to decide whether jets is present.
        const auto jets = [&](auto champ) { return x.jets ? std::optional<long long>{champ(*x.jets)} : std::nullopt; };
        c.lier(":jets_reussites", jets([](const JetsContreLaMort &j) { return j.reussites; }));
        c.lier(":jets_echecs", jets([](const JetsContreLaMort &j) { return j.echecs; }));
        c.lier(":jets_stable", jets([](const JetsContreLaMort &j) { return j.stable ? 1 : 0; }));
        c.lier(":jets_mort", jets([](const JetsContreLaMort &j) { return j.mort ? 1 : 0; })).executer();
        c.reinitialiser();
        // State and DD ranks restart at 0 for each combatant, matching "ORDER BY numero, rang"
        // when read back.
        long long i = 0;
        for (const EtatPorte &e : x.etats) {
            p.lier(":cle", cle).lier(":numero", x.numero).lier(":rang", i++).lier(":nom", std::string_view{e.nom});
            p.lier(":rounds", e.rounds).lier(":concentration", e.concentration ? 1 : 0);
            p.lier(":entame", e.entame ? 1 : 0).executer();
            p.reinitialiser();
        }
        i = 0;
        for (const long long dd : x.concentration_dd) {
            r.lier(":cle", cle).lier(":numero", x.numero).lier(":rang", i++).lier(":dd", dd).executer();
            r.reinitialiser();
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------

bool Combattant::concentre() const {
    // Returns true as soon as any carried state has the concentration flag.
    for (const auto &e : etats)
        if (e.concentration) return true;
    return false;
}

// Returns the first combatant with that numero, or null. lire_scene relies on the null to drop
// rows that belong to no combatant.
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
    // Local time as YYYYmmdd-HHMMSS, which fits easily in 32 bytes.
    char moment[32];
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    std::strftime(moment, sizeof moment, "%Y%m%d-%H%M%S", &tm);
    // Tries up to 1000 names: the plain timestamped name, then the same with -1 to -999.
    for (int n = 0; n < 1000; ++n) {
        std::string nom = fichier.string() + ".abimee-" + moment;
        if (n > 0) nom.append("-").append(std::to_string(n));
        // link refuses an existing name: nothing is ever overwritten.
        if (::link(fichier.c_str(), nom.c_str()) != 0) {
            // EEXIST moves on to the next suffix; any other error stops with a message.
            if (errno == EEXIST) continue;
            throw Erreur{remplir(textes::base_abimee_non_deplacee, {fichier.string(), texte_errno(errno)})};
        }
        // The rollback journal belongs to the damaged file: it goes with it.
        for (const char *suffixe : {"-journal", "-wal", "-shm"}) {
            // A side file is moved only if it exists. The old name is unlinked only after the link
            // to the new name succeeds, so it is never lost.
            const std::string j = fichier.string() + suffixe;
            if (::access(j.c_str(), F_OK) == 0 && ::link(j.c_str(), (nom + suffixe).c_str()) == 0) ::unlink(j.c_str());
        }
        ::unlink(fichier.c_str());
        // Once the final unlink succeeds, the damaged file is reachable only under this new name.
        return nom;
    }
    // Reached only when all 1000 names are taken.
    throw Erreur{remplir(textes::base_abimee_non_deplacee, {fichier.string(), texte_errno(EEXIST)})};
}

Base::Base(const fs::path &dossier) : fichier_{dossier / nom_base} {
    // A throwing constructor does not run the destructor, so a connection that ouvrir opened is
    // closed here before rethrowing.
    try {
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
    // Any failure goes through echouer, so it throws with a French message.
    if (const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); rc != SQLITE_OK) echouer(rc);
}

void Base::echouer(int statut) {
    // Extended codes are switched on in ouvrir, and the low byte reduces them to the primary code;
    // for example SQLITE_IOERR_WRITE becomes SQLITE_IOERR.
    const int primaire = statut & 0xff;
    // The OS error and SQLite's message are read before anything below closes the connection.
    const int numero = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
    const std::string detail = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(statut);
    // The connection is closed before the file is moved aside, and ErreurBaseAbimee names both the
    // old and the new path.
    if (primaire == SQLITE_CORRUPT || primaire == SQLITE_NOTADB) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        const fs::path ailleurs = mettre_de_cote(fichier_);
        throw ErreurBaseAbimee{remplir(textes::base_abimee, {fichier_.string(), ailleurs.string()})};
    }
    // A full disk also covers I/O errors whose system cause is no space or an exceeded quota.
    if (primaire == SQLITE_FULL || (primaire == SQLITE_IOERR && (numero == ENOSPC || numero == EDQUOT)))
        throw Erreur{std::string{textes::base_pleine}};
    if (primaire == SQLITE_READONLY || primaire == SQLITE_CANTOPEN || primaire == SQLITE_PERM ||
        (primaire == SQLITE_IOERR && (numero == EROFS || numero == EACCES || numero == EPERM)))
        throw Erreur{remplir(textes::base_lecture_seule, {fichier_.string()})};
    // Reached only after waiting delai_occupee_ms. The wait is shown in whole seconds because of
    // the integer division.
    if (primaire == SQLITE_BUSY || primaire == SQLITE_LOCKED)
        throw Erreur{remplir(textes::base_occupee, {std::to_string(delai_occupee_ms / 1000)})};
    // Everything else, including SQLITE_RANGE from Requete, gets the generic message with SQLite's
    // own text.
    throw Erreur{remplir(textes::base_erreur, {fichier_.string(), detail})};
}

void Base::ouvrir() {
    std::error_code ignore;
    // Tested before anything reads the file, because SQLite's first read replays a leftover
    // journal and removes it.
    const bool apres_panne = fs::exists(fs::path{fichier_.string() + "-journal"}, ignore);
    const int rc = sqlite3_open_v2(fichier_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) echouer(rc);
    // From here on result codes are extended; echouer reduces them with & 0xff.
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, delai_occupee_ms);
    // A damaged header shows here; damage further in shows in the pages a
    // command reads, as SQLITE_CORRUPT.  The whole file is checked only
    // when a program comes back from a crash (a hot journal is left), when
    // a window opens and on demand: never at each command, whose cost
    // must not grow with the history the file holds.
    const int version = version_ecrite();
    // Reading the version is the first read, so a damaged header or a non-database file surfaces
    // there through echouer.
    if (apres_panne) verifier();
    verifier_version(version);
    // Durable at each commit, also against the machine stopping.
    exec("PRAGMA synchronous = FULL");
    // Migrates only when the file is behind this program's schema.
    if (version < schema::version_courante()) migrer();
}

void Base::verifier() {
    // quick_check(1) stops at the first problem, so the single row is either "ok" or one error
    // text; the latter is handled as corruption.
    Requete r{*this, "PRAGMA quick_check(1)"};
    if (r.ligne() && r.texte(0) != "ok") echouer(SQLITE_CORRUPT);
}

int Base::version_ecrite() {
    Requete r{*this, "PRAGMA user_version"};
    // A new file reads 0, so every migration runs on it.
    return r.ligne() ? r.petit(0) : 0;
}

void Base::verifier_version(int version) {
    if (version < 0) throw Erreur{remplir(textes::base_etrangere, {fichier_.string()})};
    if (version > schema::version_courante())
        throw Erreur{remplir(textes::base_trop_recente, {fichier_.string(), std::to_string(version)})};
    Requete r{*this, "PRAGMA application_id"};
    // An application_id of 0 is accepted; any other id must equal schema::application.
    if (r.ligne() && r.entier(0) != 0 && r.entier(0) != schema::application)
        throw Erreur{remplir(textes::base_etrangere, {fichier_.string()})};
}

// The steps this file has not had yet, in order, as one transaction: a
// failure or a crash half-way leaves the file at the version it had.
void Base::migrer() {
    // BEGIN IMMEDIATE takes the write lock at once, so two programs opening the same old file do
    // not migrate it together.
    exec("BEGIN IMMEDIATE");
    try {
        // Another program may have upgraded it while this one waited.
        const int version = version_ecrite();
        verifier_version(version);
        // subspan(version) skips the steps already applied, so the list holds one entry per
        // version in order. For example, a file at version 2 runs from index 2 on.
        for (const schema::Migration &m : schema::migrations().subspan(static_cast<std::size_t>(version))) {
            exec(m.sql);
            // user_version is raised after each step inside the same transaction, so it never runs
            // ahead of the schema.
            exec(("PRAGMA user_version = " + std::to_string(m.version)).c_str());
        }
        exec("COMMIT");
    } catch (...) {
        // Rolls back only if a transaction is still open; a failed BEGIN leaves nothing to undo.
        if (db_ != nullptr && sqlite3_get_autocommit(db_) == 0)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

long long Base::combat_courant() {
    // Takes the newest fight with no end, or 0 when there is none. Transaction reads 0 as a
    // request to start a fight.
    Requete r{*this, "SELECT id FROM combat WHERE fin IS NULL ORDER BY id DESC LIMIT 1"};
    return r.ligne() ? r.entier(0) : 0;
}

long long Base::version_donnees() {
    // data_version changes when another connection commits, so a caller can compare two readings
    // to notice changes made elsewhere.
    Requete r{*this, "PRAGMA data_version"};
    return r.ligne() ? r.entier(0) : 0;
}

Scene Base::scene() {
    // A read transaction, so the fight id and its rows come from a single snapshot.
    exec("BEGIN");
    try {
        const long long c = combat_courant();
        // The live copy sits under the fight's negated id. With no open fight, an empty Scene is
        // returned.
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
    // The SQL returns the newest rows first; inserting each at the front gives the result from
    // oldest to newest.
    q.lier(1, c).lier(2, combien);
    while (q.ligne()) r.insert(r.begin(), LigneJournal{q.entier(0), q.texte(1), q.texte(2), q.entier(3) != 0});
    return r;
}

std::vector<ResumeCombat> Base::historique() {
    std::vector<ResumeCombat> r;
    // Each row gives the fight id, its start, its end (or '' while running), the count of done
    // entries, the combatants in its live copy, and its round (or 0).
    Requete q{*this,
              "SELECT c.id, c.debut, ifnull(c.fin, ''), "
              "(SELECT count(*) FROM journal j WHERE j.combat = c.id AND j.annulee = 0), "
              "(SELECT count(*) FROM combattant k WHERE k.cle = -c.id), "
              "ifnull((SELECT round FROM scene s WHERE s.cle = -c.id), 0) FROM combat c ORDER BY c.id"};
    while (q.ligne())
        r.push_back(ResumeCombat{q.entier(0), q.texte(1), q.texte(2), q.entier(3), q.entier(4), q.petit(5)});
    return r;
}

void poser_degats_en_attente(Transaction &t, long long valeur, std::string_view source) {
    // A read-modify-write inside the caller's transaction; nothing is kept until the caller calls
    // valider.
    Scene s = t.scene();
    // Replaces any earlier pending damage, marked not critical and with no targets yet.
    s.degats = DegatsEnAttente{valeur, std::string{source}, false, {}};
    t.enregistrer(source, remplir(textes::journal_degats, {std::to_string(valeur), source}), s);
}

void poser_defense_adverse(Transaction &t, std::optional<int> defense) {
    Scene s = t.scene();
    s.defense_adverse = defense;
    const std::string texte = defense ? remplir(textes::journal_defense, {std::to_string(*defense)})
                                      : std::string{textes::journal_defense_oubliee};
    t.enregistrer(texte, texte, s);
}

void poser_arme_courante(Transaction &t, std::optional<int> numero, std::optional<std::string_view> nom) {
    Scene s = t.scene();
    s.arme = numero;
    // The journal text names the weapon only when both numero and nom are given.
    const std::string texte = numero && nom ? remplir(textes::journal_arme, {std::to_string(*numero), *nom})
                                            : std::string{textes::journal_sans_arme};
    t.enregistrer(texte, texte, s);
}

// ---------------------------------------------------------------------------

Transaction::Transaction(Base &base) : base_{base} {
    // Takes the write lock from the start, so the read and the write of a command cannot
    // interleave with another program.
    base_.exec("BEGIN IMMEDIATE");
    try {
        base_.combat_ = base_.combat_courant();
        // With no open fight, one is created inside this same transaction.
        if (base_.combat_ == 0) nouveau_combat();
    } catch (...) {
        if (base_.db_ != nullptr && sqlite3_get_autocommit(base_.db_) == 0)
            sqlite3_exec(base_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

Transaction::~Transaction() {
    // Without valider, the destructor rolls back everything the command did, including a fight
    // created in the constructor.
    if (!finie_ && base_.db_ != nullptr && sqlite3_get_autocommit(base_.db_) == 0)
        sqlite3_exec(base_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Reads the live copy of the current fight, stored under key -combat.
Scene Transaction::scene() { return lire_scene(base_, -base_.combat_); }

void Transaction::enregistrer(std::string_view commande, std::string_view texte, const Scene &apres) {
    const long long c = base_.combat_;
    {
        // The commands undone are forgotten once another is made.
        std::vector<long long> annulees;
        // A new command makes redo impossible, so the undone entries and both of their copies (2*s
        // and 2*s+1) are deleted.
        Requete r{base_, "SELECT seq FROM journal WHERE combat = ? AND annulee = 1"};
        r.lier(1, c);
        while (r.ligne()) annulees.push_back(r.entier(0));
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
    // The new journal row's rowid serves as its seq; the keys 2*seq and 2*seq+1 are derived from
    // it.
    const long long seq = sqlite3_last_insert_rowid(base_.db_);
    // The state before the change is saved first and only then overwritten; for seq 7 it goes to
    // key 14.
    copier(base_, -c, 2 * seq);
    ecrire_scene(base_, -c, apres);
}

std::optional<std::string> Transaction::annuler() {
    const long long c = base_.combat_;
    auto e = entree_a_reprendre(base_, c, false);
    if (!e) return std::nullopt;
    // The order matters: the live state is saved under 2*seq+1 for redo before the earlier state
    // overwrites it. For seq 7, live goes to 15, then 14 goes to live.
    copier(base_, -c, 2 * e->seq + 1);
    copier(base_, 2 * e->seq, -c);
    // The entry stays in the journal, marked undone, and its command text is returned to the
    // caller.
    Requete{base_, "UPDATE journal SET annulee = 1 WHERE seq = ?"}.lier(1, e->seq).executer();
    return std::move(e->commande);
}

std::optional<std::string> Transaction::retablir() {
    const long long c = base_.combat_;
    auto e = entree_a_reprendre(base_, c, true);
    if (!e) return std::nullopt;
    // 2*seq+1 is erased once it is restored, while 2*seq is kept so the same entry can be undone
    // again.
    copier(base_, 2 * e->seq + 1, -c);
    effacer(base_, 2 * e->seq + 1);
    Requete{base_, "UPDATE journal SET annulee = 0 WHERE seq = ?"}.lier(1, e->seq).executer();
    return std::move(e->commande);
}

void Transaction::nouveau_combat() {
    // Any open fight is closed first, so only the new one has a NULL fin.
    Requete{base_, "UPDATE combat SET fin = strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime') WHERE fin IS NULL"}
        .executer();
    Requete{base_, "INSERT INTO combat (debut) VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))"}.executer();
    // The new fight's id; an empty scene is written at once so its live copy exists.
    base_.combat_ = sqlite3_last_insert_rowid(base_.db_);
    ecrire_scene(base_, -base_.combat_, Scene{});
}

void Transaction::valider() {
    // If COMMIT throws, finie_ stays false and the destructor rolls back.
    base_.exec("COMMIT");
    finie_ = true;
}

}  // namespace table
