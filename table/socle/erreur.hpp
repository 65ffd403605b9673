// SPDX-License-Identifier: MIT
// The faults of the table's data, each with the French text shown to the
// user (UTF-8).  Whoever throws one has changed nothing.
#pragma once

#include <stdexcept>
#include <string>

namespace table {

// A file, folder or database fault: the tool says it and changes nothing.
class Erreur : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A command that does not parse or names nobody: nothing is applied.
class ErreurCommande : public Erreur {
public:
    using Erreur::Erreur;
};

// The database file is damaged.  It has been kept aside under another name
// (never overwritten); the message says where and how to start again.
class ErreurBaseAbimee : public Erreur {
public:
    using Erreur::Erreur;
};

}  // namespace table
