// SPDX-License-Identifier: MIT
// combat's command reader and its rules on arbitrary bytes, and the table's
// TOML readers on arbitrary files.  The first byte chooses:
//   0-127    the rest, line by line, as commands applied to a fight of four
//            (in memory): each is read or refused with ErreurCommande, and
//            applied or refused the same way; after each, every combatant's
//            hit points stay within 0..maximum, temporary ones at 0 or more,
//            numbers distinct
//   128-191  the rest as regles.toml
//   192-255  the rest as personnages.toml, then as etats.toml
// Any other exception, a crash or a sanitizer report is a fault.
#include "table/regles/combat.hpp"
#include "table/fichiers/donnees.hpp"
#include "table/socle/erreur.hpp"
#include "table/fichiers/regles.hpp"

#include "table_fixture.hpp"
#include "toolkit.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void faute(const char *quoi, std::string_view texte) {
    std::fprintf(stderr, "table_fuzz: %s for [%.*s]\n", quoi, static_cast<int>(texte.size()), texte.data());
    std::abort();
}

void verifier(const table::Scene &s, std::string_view ligne) {
    std::set<int> numeros;
    for (const auto &c : s.combattants) {
        if (c.pv < 0 || c.pv > c.pv_max) faute("hit points out of 0..maximum", ligne);
        if (c.pv_temp < 0) faute("negative temporary hit points", ligne);
        if (!numeros.insert(c.numero).second) faute("two combatants with one number", ligne);
    }
    if (s.actif && s.trouver(*s.actif) == nullptr) faute("the active combatant is not in the fight", ligne);
}

void commandes(std::string_view texte) {
    static const table::Regles regles =
        table::lire_regles_texte("concentration = \"max(10, degats/2)\"\n", "regles.toml");
    static const auto personnages = table::lire_personnages_texte(
        testsupport::roster({testsupport::alderic, testsupport::avec_pv(testsupport::gobelin, "\"2d6\"")}),
        "personnages.toml");
    static const auto etats = table::lire_etats_texte(
        "[[etat]]\nnom = \"Béni\"\n[[etat]]\nnom = \"C\"\nconcentration = true\n", "etats.toml");
    des_graine(1);
    table::Scene s;
    const table::Contexte ctx{regles, personnages, etats};
    for (const char *c : {"A1", "3A2"}) (void)table::appliquer(s, table::lire_commande(c), ctx);
    std::size_t n = 0;
    while (!texte.empty() && n++ < 64) {
        const auto fin = texte.find('\n');
        const std::string_view ligne = texte.substr(0, fin);
        texte = fin == std::string_view::npos ? std::string_view{} : texte.substr(fin + 1);
        table::Commande cmd;
        try {
            cmd = table::lire_commande(ligne);
        } catch (const table::ErreurCommande &) {
            continue;
        }
        if (cmd.genre == table::Genre::annuler || cmd.genre == table::Genre::retablir) continue;
        const table::Scene avant = s;
        try {
            (void)table::appliquer(s, cmd, ctx);
        } catch (const table::ErreurCommande &) {
            if (!(s == avant)) faute("a refused command changed the fight", ligne);
        }
        verifier(s, ligne);
    }
}

template <class F>
void fichier(F &&lire, std::string_view texte) {
    try {
        (void)lire(texte);
    } catch (const table::Erreur &e) {
        if (std::string_view{e.what()}.find(", ligne ") == std::string_view::npos)
            faute("an error without its line", texte);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0 || size > 4096) return 0;
    const std::string_view texte{reinterpret_cast<const char *>(data) + 1, size - 1};
    if (data[0] < 128) {
        commandes(texte);
    } else if (data[0] < 192) {
        fichier([](std::string_view t) { return table::lire_regles_texte(t, "regles.toml"); }, texte);
    } else {
        fichier([](std::string_view t) { return table::lire_personnages_texte(t, "personnages.toml"); }, texte);
        fichier([](std::string_view t) { return table::lire_etats_texte(t, "etats.toml"); }, texte);
    }
    return 0;
}
