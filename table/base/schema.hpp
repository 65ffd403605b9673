// SPDX-License-Identifier: MIT
// The shape of the table's database through its versions.  A database
// records its version in PRAGMA user_version; at open, the migrations it
// has not had yet run in order, all in one transaction, so that a table
// made by any earlier combat opens in this one and a failed upgrade leaves
// it exactly as it was.
#pragma once

#include <cstdint>
#include <span>

namespace table::schema {

// Marks the file as a table's database (PRAGMA application_id), so that
// file(1) and this library tell it from any other SQLite file.
inline constexpr std::int32_t application = 0x54524454;  // "TRDT"

// One step: the SQL that brings a database of the version before it to its
// own version.
struct Migration {
    int version;
    const char *sql;
};

// Every step, oldest first: migrations()[i] makes version i + 1.
std::span<const Migration> migrations();

// The version this program writes: the last step's.
int version_courante();

}  // namespace table::schema
