// SPDX-License-Identifier: MIT
// attaque: attacks resolved by the table's own rules, with the chance to
// hit and the expected damage of each, the damage of a hit left pending for
// combat.
//
//   attaque [--table DOSSIER] [--graine N]          the window: attacks typed in
//                                                   the attack entry mode, q to end
//   attaque [...] ENTREE...                         resolves them as if typed,
//                                                   prints and ends
//   attaque [...] --json ENTREE...                  one JSON object: the attacks
//
// With its standard input a pipe or a file, attaque reads one entry a line
// and ends at the end of its input.  The damage of a hit is committed to
// the table's database (pending, where combat applies it with c-) before
// the attack is shown.
//
// Exit status: 0; 2 for a bad option or an entry that does not parse or
// that the table cannot resolve (nothing is then rolled or changed); 1 for
// a file, the database or the output failing.

#include "attaque_textes.hpp"

#include "table/base/dossier.hpp"
#include "table/regles/combat.hpp"
#include "table/socle/erreur.hpp"
#include "table/outils/outil.hpp"
#include "table/socle/textes.hpp"

#include "table/regles/attaque.hpp"
#include "table/ecran/ecran.hpp"
#include "table/base/etat.hpp"

#include "app/suite.hpp"
#include "toolkit.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <memory>
#include <variant>

namespace {

using namespace table::outil;
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace t = attaque_textes;

// What an entry is resolved against: the table's files and the shared
// state as they are now.  Holds pointers into itself: built in place.
struct Contexte : ContexteArmes {
    const table::arme_prete *courante = nullptr;
    table::contexte_attaque ctx;

    Contexte(const fs::path &dossier, table::Base &base) : ContexteArmes{dossier, base} {
        courante = d.arme(scene.arme);
        ctx.regles = d.attaque;
        if (courante != nullptr) {
            ctx.courante = &courante->a;
            ctx.degats = &courante->degats;
        }
        ctx.defense = scene.defense_adverse;
    }
    Contexte(const Contexte &) = delete;
    Contexte &operator=(const Contexte &) = delete;

    // The line that says which weapon and defence the attacks use.
    std::string etat() const {
        const std::string defense =
            scene.defense_adverse ? std::to_string(*scene.defense_adverse) : std::string{t::defense_a_taper};
        if (courante == nullptr) return table::remplir(t::sans_arme, {defense});
        const table::arme &a = courante->a;
        const std::string crit = a.critique ? table::remplir(t::critique_des, {std::to_string(*a.critique)}) : "";
        return table::remplir(t::courante,
                              {std::to_string(a.numero), a.nom, table::signe(a.bonus), a.degats, crit, defense});
    }
};

// The last attack, for an empty entry.
struct Memoire {
    std::optional<table::attaque_saisie> derniere;
    std::string texte;
};

struct Prete {
    std::string entree;  // as typed (the last one's for an empty entry)
    table::attaque_prete a;
};

std::variant<Prete, table::erreur_saisie> preparer_entree(std::string_view entree, const Contexte &c, Memoire &m) {
    table::attaque_saisie s;
    std::string texte{entree};
    if (entree.empty()) {
        if (!m.derniere) return table::erreur_saisie{0, std::string{t::rien_a_repeter}};
        s = *m.derniere;
        texte = m.texte;
    } else {
        const table::lecture_attaque l = table::lire_attaque(entree);
        if (l.erreur) return *l.erreur;
        s = *l.attaque;
    }
    const table::preparation p = table::preparer(s, c.ctx);
    if (p.erreur) return *p.erreur;
    m.derniere = s;
    m.texte = texte;
    return Prete{texte, *p.attaque};
}

// One entry rolled: every attack of it, and the damage left pending.
struct Coup {
    Prete p;
    std::vector<table::resultat_attaque> r;
    std::optional<long long> attente;
    std::string source;
    bool rate = false;                // every roll missed
    bool critique = false;            // a critical hit among them
    std::vector<std::string> suites;  // what it did to the pending damage, once recorded
};

Coup rouler(const Prete &p, const Contexte &c) {
    Coup coup{p, {}, std::nullopt, {}, true, false, {}};
    long long somme = 0;
    bool touche = false;
    for (int i = 0; i < p.a.saisie.nombre; ++i) {
        coup.r.push_back(table::resoudre(p.a, c.ctx));
        const table::issue issue = coup.r.back().resultat;
        coup.rate = coup.rate && (issue == table::issue::rate || issue == table::issue::echec_critique);
        coup.critique = coup.critique || issue == table::issue::critique;
        if (coup.r.back().degats) {
            somme += *coup.r.back().degats;
            touche = true;
        }
    }
    if (touche) coup.attente = somme;
    coup.source = p.a.arme ? table::remplir(t::source_arme, {p.entree, c.courante->a.nom})
                           : table::remplir(t::source, {p.entree});
    return coup;
}

std::string des_texte(const table::resultat_attaque &r, table::avantage av) {
    if (r.des.size() < 2) return std::to_string(r.jet);
    const bool premier = av == table::avantage::avantage ? r.des[0] >= r.des[1] : r.des[0] <= r.des[1];
    const std::string a = std::to_string(r.des[0]);
    const std::string b = std::to_string(r.des[1]);
    return premier ? a + " (" + b + ")" : "(" + a + ") " + b;
}

std::string_view avantage_texte(table::avantage av) {
    return av == table::avantage::avantage      ? t::avec_avantage
           : av == table::avantage::desavantage ? t::avec_desavantage
                                                : std::string_view{};
}

std::vector<std::string> lignes(const Coup &c) {
    const table::attaque_prete &a = c.p.a;
    const table::attaque_saisie &s = a.saisie;
    const std::string bonus_signe = a.bonus < 0 ? "-" : "+";
    const std::string bonus_valeur = std::to_string(a.bonus < 0 ? -a.bonus : a.bonus);
    const std::string de = s.naturel ? std::string{t::de_physique} : a.de.formule();
    std::vector<std::string> out;
    auto avec_degats = [](const table::resultat_attaque &r) {
        return r.degats ? table::remplir(t::degats, {std::to_string(*r.degats)}) : std::string{};
    };
    if (s.nombre == 1) {
        const table::resultat_attaque &r = c.r.front();
        out.push_back(table::remplir(t::une, {de + std::string{avantage_texte(s.av)}, des_texte(r, s.av), bonus_signe,
                                              bonus_valeur, std::to_string(r.total), std::to_string(a.defense),
                                              table::texte_issue(r.resultat)}) +
                      avec_degats(r));
        if (!r.detail_degats.empty()) out.push_back(table::remplir(t::detail, {r.detail_degats}));
    } else {
        out.push_back(table::remplir(t::foule, {std::to_string(s.nombre), avantage_texte(s.av), table::signe(a.bonus),
                                                std::to_string(a.defense), de}));
        int touches = 0, critiques = 0, rates = 0, echecs = 0;
        long long total = 0;
        for (std::size_t i = 0; i < c.r.size(); ++i) {
            const table::resultat_attaque &r = c.r[i];
            out.push_back(
                table::remplir(t::membre, {std::to_string(i + 1), des_texte(r, s.av), bonus_signe, bonus_valeur,
                                           std::to_string(r.total), table::texte_issue(r.resultat)}) +
                avec_degats(r));
            const bool coup = r.resultat == table::issue::touche || r.resultat == table::issue::critique;
            touches += coup;
            critiques += r.resultat == table::issue::critique;
            rates += !coup;
            echecs += r.resultat == table::issue::echec_critique;
            total += r.degats.value_or(0);
        }
        out.push_back(table::remplir(t::bilan, {std::to_string(touches), std::to_string(critiques),
                                                std::to_string(rates), std::to_string(echecs), std::to_string(total)}));
    }
    std::string ch = table::remplir(t::chance, {table::pourcentage(a.ch.toucher())});
    if (a.ch.critique > 0) ch += table::remplir(t::chance_critique, {table::pourcentage(a.ch.critique)});
    if (a.moyenne) {
        const std::string_view approx = a.moyenne_exacte ? std::string_view{} : t::environ;
        // A mob's line says the expectation of one attack and of all.
        if (s.nombre > 1)
            ch += table::remplir(t::moyenne_foule,
                                 {approx, table::nombre_francais(*a.moyenne), approx,
                                  table::nombre_francais(*a.moyenne * s.nombre), std::to_string(s.nombre)});
        else
            ch += table::remplir(t::moyenne, {approx, table::nombre_francais(*a.moyenne)});
    }
    out.push_back(ch);
    if (c.attente) out.push_back(table::remplir(t::en_attente, {std::to_string(*c.attente)}));
    for (const auto &l : c.suites)
        for (const auto &x : table::plier(l, table::colonnes_ecran - 3)) out.push_back("  " + x);
    return out;
}

std::string_view avantage_cle(table::avantage av) {
    return av == table::avantage::avantage ? "avantage" : av == table::avantage::desavantage ? "desavantage" : "aucun";
}

// The JSON answer: its shape's version, then the attacks in order
// (share/tirandelle/schemas/attaque.schema.json).
std::string reponse(json attaques) {
    json o;
    o["version"] = 1;
    o["attaques"] = std::move(attaques);
    return o.dump();
}

void objets(const Coup &c, const Contexte &ctx, json &liste) {
    const table::attaque_prete &a = c.p.a;
    for (const table::resultat_attaque &r : c.r) {
        json o;
        o["entree"] = c.p.entree;
        o["des"] = r.des;
        o["jet"] = r.jet;
        o["bonus"] = a.bonus;
        o["total"] = r.total;
        o["defense"] = a.defense;
        o["resultat"] = table::cle_issue(r.resultat);
        o["degats"] = r.degats ? json(*r.degats) : json(nullptr);
        o["chance"] = a.ch.toucher();
        o["chance_critique"] = a.ch.critique;
        o["moyenne"] = a.moyenne ? json(*a.moyenne) : json(nullptr);
        o["moyenne_exacte"] = a.moyenne_exacte;
        o["avantage"] = avantage_cle(a.saisie.av);
        o["physique"] = a.saisie.naturel.has_value();
        o["de"] = a.de.formule();
        o["critique_des"] = a.seuil_critique;
        o["arme"] = a.arme ? json(ctx.courante->a.numero) : json(nullptr);
        o["detail_degats"] = r.detail_degats.empty() ? json(nullptr) : json(r.detail_degats);
        liste.push_back(std::move(o));
    }
}

// The pending damage of the entries, each recorded as one command of the
// fight's journal (so that combat's undo takes it back), all in one
// transaction committed before anything is shown: a hit leaves its damage
// pending, a miss leaves nothing pending.
void enregistrer(table::Base &base, const std::vector<Coup *> &coups) {
    bool rien = true;
    for (const Coup *c : coups) rien = rien && !c->attente && !c->rate;
    if (rien) return;
    table::Transaction tr{base};
    for (Coup *c : coups) {
        if (!c->attente && !c->rate) continue;
        table::Scene s = tr.scene();
        table::Effet e = table::attente_d_attaque(s, c->attente, c->critique, c->source);
        if (e.change) tr.enregistrer(c->source, e.journal, s);
        c->suites = std::move(e.lignes);
    }
    tr.valider();
}

// The usage, its entries taken from the grammar itself.
void aide() { aide_grammaire(t::usage, table::grammaire_attaque(), 14, true, t::options, t::usage_fin); }

// Entries of the command line: all read and checked first, so that one
// refused leaves nothing rolled or changed; then rolled, committed, shown.
int arguments(table::Base &base, const fs::path &dossier, const Options &o) {
    const Contexte c{dossier, base};
    Memoire m;
    const auto pretes = toutes_verifiees(o.entrees, [&](std::string_view e) { return preparer_entree(e, c, m); });
    if (!pretes) return statut_refus;
    std::vector<Coup> coups;
    for (const Prete &p : *pretes) coups.push_back(rouler(p, c));
    std::vector<Coup *> tous;
    for (Coup &x : coups) tous.push_back(&x);
    enregistrer(base, tous);
    json liste = json::array();
    for (const Coup &x : coups) {
        if (o.json)
            objets(x, c, liste);
        else
            for (const auto &l : lignes(x)) ligne(l);
    }
    if (o.json) ligne(reponse(std::move(liste)));
    vider();
    return statut_ok;
}

// Standard input a pipe or a file: one entry a line, each committed and shown
// ("> ENTREE" then its lines) before the next is read.
int flux(table::Base &base, const fs::path &dossier, bool en_json) {
    Memoire m;
    json liste = json::array();
    const int statut = chaque_entree(
        [&](std::string_view l) {
            const Contexte c{dossier, base};
            const auto p = acceptee(preparer_entree(l, c, m), l, false);
            if (!p) return suite_entree::refusee;
            Coup coup = rouler(*p, c);
            enregistrer(base, {&coup});
            if (en_json) {
                objets(coup, c, liste);
                return suite_entree::lire;
            }
            ligne("> " + std::string{l});
            for (const auto &x : lignes(coup)) ligne(x);
            vider();
            return suite_entree::lire;
        },
        apres_base_abimee::lire_la_suite);
    if (en_json) ligne(reponse(std::move(liste)));
    vider();
    return statut;
}

// The window: attacks typed in the attack entry mode, each resolved
// against the files and the shared state as they are at that moment.
[[noreturn]] void session(int argc, char *argv[], table::Base &base, const fs::path &dossier) {
    ouvrir_fenetre_armes(argc, argv, t::titre_fenetre.data(), t::titre_banniere, "4F", base, t::rappel);
    Memoire m;
    std::string etat_montre;
    for (;;) {
        const bool montre = en_fenetre([&] {
            const Contexte c{dossier, base};
            if (const std::string e = c.etat(); e != etat_montre) {
                if (c.scene.arme && c.courante == nullptr)
                    ligne(table::remplir(t::arme_disparue, {std::to_string(*c.scene.arme)}));
                ligne(e);
                etat_montre = e;
            }
        });
        if (!montre) etat_montre.clear();
        char saisie[TOOLKIT_LIGNE_SIZE];
        invite(saisie, nomajloc_attaque);  // q ends the program; every hit is committed
        en_fenetre([&] {
            const Contexte c{dossier, base};
            const auto p = acceptee(preparer_entree(saisie, c, m), saisie, true);
            if (!p) return;
            Coup coup = rouler(*p, c);
            enregistrer(base, {&coup});
            for (const auto &l : lignes(coup)) ligne(l);
        });
    }
}

// The entries from the command line, from a stream, or typed in the window;
// --json alone gives an empty list.
int selon_les_entrees(int argc, char *argv[], table::Base &base, const fs::path &dossier, const Options &o) {
    return selon_la_source(
        o, [&] { return arguments(base, dossier, o); }, [&] { return flux(base, dossier, o.json); },
        [] {
            ligne("[]");
            vider();
            return statut_ok;
        },
        [&] { session(argc, argv, base, dossier); });
}

}  // namespace

int main(int argc, char *argv[]) {
    tirandelle::suite::demarrer(argc, argv, {"attaque", aide});
    return principal<DonneesArmes>(argc, argv, {"attaque", true}, aide, selon_les_entrees);
}
