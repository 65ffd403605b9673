// SPDX-License-Identifier: MIT
#include "table/base/schema.hpp"

#include <cstddef>
#include <iterator>

namespace table::schema {

namespace {

// To change the database's shape, add one entry at the end of this list:
// the next version number, and the SQL that brings the previous version to
// it (ALTER TABLE ... ADD COLUMN with a DEFAULT for the rows already there,
// CREATE TABLE, an UPDATE that fills a new column...).  Never edit an entry
// once released: tables in the field have run it already.  Rows are read
// and written by column name, and undo copies every column the tables have,
// so a new column needs no list of columns to be kept in step elsewhere.
// The test in tests/table_schema_test.cpp opens a version-1 table and checks that
// the fight survives every step.
constexpr Migration etapes[] = {
    {1, R"sql(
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
)sql"},
    // The file says what it is, for file(1) and for the check at open.
    {2, "PRAGMA application_id = 1414677588;"},
    // A fight played by its rules: who has played in the round (those up
    // to the active one in a fight under way), the roster's notes, the
    // rolls against death, whether a condition's bearer has begun a turn
    // under it (those borne already, yes), whether pending damage came from
    // a critical hit, and whom it has hit.
    {3, R"sql(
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
)sql"},
};

constexpr bool dans_l_ordre() {
    for (std::size_t i = 0; i < std::size(etapes); ++i)
        if (etapes[i].version != static_cast<int>(i) + 1) return false;
    return true;
}
static_assert(dans_l_ordre(), "one migration per version, numbered from 1 in order");
static_assert(application == 1414677588, "the second migration writes this application id");

}  // namespace

std::span<const Migration> migrations() { return etapes; }

int version_courante() { return static_cast<int>(std::size(etapes)); }

}  // namespace table::schema
