// SPDX-License-Identifier: MIT
// attaque's and armes's line readers, the resolution of attacks and the
// weapons file on arbitrary bytes.  The first byte chooses:
//   0-127    the rest, line by line, as attack lines (and as armes lines):
//            each is read or refused with a position inside the line; one
//            read is made ready against a table with a weapon and a
//            defence, or refused; one made ready is rolled, and its odds
//            sum to 1, its outcome is the rules', its damage at least 0
//   128-191  the rest as armes.toml: read, or refused with its line
//   192-255  the rest as a damage formula, with the crit form the first
//            byte gives: refused, or it and its crit form never below 0
//            nor past the limit, a crit's best never below the formula's
// Any other exception, a crash or a sanitizer report is a fault.
#include "table/regles/armes.hpp"
#include "table/regles/attaque.hpp"
#include "table/socle/erreur.hpp"

#include "toolkit.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void faute(const char *quoi, std::string_view texte) {
    std::fprintf(stderr, "attaque_fuzz: %s for [%.*s]\n", quoi, static_cast<int>(texte.size()), texte.data());
    std::abort();
}

void une_ligne(std::string_view ligne) {
    static const table::regles_attaque regles;
    static const auto armes = table::lire_armes_texte(
        "[[arme]]\nnom = \"Rapière\"\ntype = \"mêlée\"\ndegats = \"1d8+3\"\nbonus = 5\ncritique = 19\n", "armes.toml",
        regles);
    table::contexte_attaque ctx;
    ctx.regles = regles;
    ctx.courante = &armes[0].a;
    ctx.degats = &armes[0].degats;
    ctx.defense = 15;

    const table::lecture_armes choix = table::lire_commande_armes(ligne);
    if (choix.erreur && (choix.erreur->position < 1 || choix.erreur->position > static_cast<int>(ligne.size()) + 1))
        faute("an armes line refused outside itself", ligne);

    const table::lecture_attaque l = table::lire_attaque(ligne);
    if (l.erreur) {
        if (l.erreur->position < 1 || l.erreur->position > static_cast<int>(ligne.size()) + 1)
            faute("an attack refused outside its line", ligne);
        return;
    }
    if (!l.attaque) {
        if (!ligne.empty()) faute("a line that is not empty read as empty", ligne);
        return;
    }
    const table::preparation p = table::preparer(*l.attaque, ctx);
    if (p.erreur) return;
    const table::attaque_prete &a = *p.attaque;
    const table::chances &c = a.ch;
    if (std::fabs(c.echec_critique + c.rate + c.touche + c.critique - 1.0) > 1e-9)
        faute("odds that do not sum to 1", ligne);
    if (a.moyenne && !(*a.moyenne >= 0)) faute("an expected damage below 0", ligne);
    if (a.saisie.nombre > 3) return;  // a mob rolls the same way, only longer
    des_graine(7);
    const table::resultat_attaque r = table::resoudre(a, ctx);
    if (r.resultat != table::classer(r.jet, a.bonus, a.defense, a.seuil_critique, a.de, ctx.regles))
        faute("an outcome that is not the rules'", ligne);
    if (r.total != r.jet + a.bonus) faute("a total that is not roll plus bonus", ligne);
    if (r.degats && *r.degats < 0) faute("damage below 0", ligne);
    const bool coup = r.resultat == table::issue::touche || r.resultat == table::issue::critique;
    if (r.degats && !coup) faute("damage on a miss", ligne);
}

// One crit form a run (the statistics of a formula of exploding dice kept
// or dropped are simulated, and slow under the sanitizers).
void formule(std::string_view texte, table::DegatsCritiques forme) {
    table::degats_arme d;
    try {
        d = table::preparer_degats(texte, forme);
    } catch (const table::Erreur &) {
        return;
    }
    if (d.normal.min < 0 || d.critique.min < 0) faute("damage that can be below 0", texte);
    if (d.critique.max < d.normal.max) faute("a crit form whose best is below the formula's", texte);
    if (d.critique.max > table::degats_formule_max) faute("damage past the limit", texte);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0 || size > 2048) return 0;
    const std::string_view texte{reinterpret_cast<const char *>(data) + 1, size - 1};
    if (data[0] < 128) {
        std::string_view reste = texte;
        for (int n = 0; n < 32 && !reste.empty(); ++n) {
            const auto fin = reste.find('\n');
            une_ligne(reste.substr(0, fin));
            reste = fin == std::string_view::npos ? std::string_view{} : reste.substr(fin + 1);
        }
    } else if (data[0] < 192) {
        try {
            (void)table::lire_armes_texte(texte, "armes.toml", table::regles_attaque{});
        } catch (const table::Erreur &e) {
            if (std::string_view{e.what()}.find(", ligne ") == std::string_view::npos)
                faute("an error without its line", texte);
        }
    } else if (texte.size() <= 200) {
        formule(texte, static_cast<table::DegatsCritiques>(data[0] % 3));
    }
    return 0;
}
