// SPDX-License-Identifier: MIT
// armes: the table's weapons ranked by their exact expected damage against
// the adversary's defence; the defence and the current weapon (the one
// attaque uses) kept in the table's shared state.
//
//   armes [--table DOSSIER]              the window: commands typed in the
//                                        weapon entry mode, q to end
//   armes [...] ENTREE...                applies them as if typed, prints, ends
//   armes [...] --json [ENTREE...]       the state and the last list shown, for scripts
//
// With its standard input a pipe or a file, armes reads one entry a line and
// ends at the end of its input.  A defence or a weapon chosen is committed
// to the table's database before it is shown.
//
// Exit status: 0; 2 for a bad option or an entry that does not parse or
// names no weapon (nothing is then changed); 1 for a file, the database or
// the output failing.

#include "armes_textes.hpp"

#include "table/base/dossier.hpp"
#include "table/socle/erreur.hpp"
#include "table/outils/outil.hpp"
#include "table/socle/textes.hpp"

#include "table/regles/armes.hpp"
#include "table/ecran/ecran.hpp"
#include "table/base/etat.hpp"

#include "app/suite.hpp"
#include "toolkit.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <variant>

namespace {

using namespace table::outil;
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace t = armes_textes;

using Contexte = ContexteArmes;

// What the last entry showed, for the JSON: its weapons in their order.
struct Vue {
    std::vector<table::evaluation> liste;
    bool classee = false;
};

std::variant<table::saisie_armes, table::erreur_saisie> verifier(std::string_view entree, const Contexte &c) {
    const table::lecture_armes l = table::lire_commande_armes(entree);
    if (l.erreur) return *l.erreur;
    const table::saisie_armes s = *l.saisie;
    const int n = static_cast<int>(c.d.armes.size());
    const bool numero =
        s.commande == table::commande_armes::fiche || (s.commande == table::commande_armes::courante && s.valeur);
    if (numero && n == 0) return table::erreur_saisie{0, std::string{t::aucune_arme}};
    if (numero && (*s.valeur < 1 || *s.valeur > n))
        return table::erreur_saisie{0, table::remplir(t::pas_d_arme, {std::to_string(*s.valeur), std::to_string(n)})};
    if (s.commande == table::commande_armes::defense && s.valeur && *s.valeur > table::defense_max)
        return table::erreur_saisie{0, table::remplir(t::defense_hors, {std::to_string(table::defense_max)})};
    return s;
}

std::string etat_ligne(const Contexte &c) {
    const std::string defense =
        c.scene.defense_adverse ? std::to_string(*c.scene.defense_adverse) : std::string{t::defense_inconnue};
    const table::arme_prete *a = c.d.arme(c.scene.arme);
    const std::string arme = a != nullptr ? table::remplir(t::arme_nommee, {std::to_string(a->a.numero), a->a.nom})
                                          : std::string{t::sans_arme};
    return table::remplir(t::etat, {defense, arme});
}

std::string cadre_droite(std::string_view s, int largeur) {
    const int l = table::largeur(s);
    return std::string(static_cast<std::size_t>(std::max(0, largeur - l)), ' ') + std::string{s};
}

// One line of the table, in 79 columns: the mark of the current weapon,
// then each column at its width, numbers to the right.
std::string rangee(std::string_view marque, std::string_view numero, std::string_view nom, std::string_view type,
                   std::string_view degats, std::string_view bonus, std::string_view critique, std::string_view toucher,
                   std::string_view moyenne) {
    return std::string{marque} + cadre_droite(numero, 3) + " " + table::ajuster(nom, 22) + " " +
           table::ajuster(type, 8) + " " + table::ajuster(degats, 12) + " " + cadre_droite(bonus, 5) + " " +
           cadre_droite(critique, 5) + " " + cadre_droite(toucher, 7) + "  " + cadre_droite(moyenne, 8);
}

std::vector<std::string> tableau(const Contexte &c, const std::vector<table::evaluation> &liste) {
    const bool defense = c.scene.defense_adverse.has_value();
    std::vector<std::string> out;
    const auto &e = t::entetes;
    out.push_back(rangee(" ", e[0], e[1], e[2], e[3], e[4], e[5], e[6], defense ? t::par_attaque : t::par_coup));
    for (const table::evaluation &v : liste) {
        const table::arme &a = c.d.armes[static_cast<std::size_t>(v.numero - 1)].a;
        const std::string approx = v.exacte ? "" : std::string{t::environ};
        const std::string toucher = v.chance ? table::pourcentage(*v.chance) : std::string{t::inconnu};
        const double m = v.moyenne.value_or(v.moyenne_touche);
        out.push_back(rangee(c.scene.arme == a.numero ? "*" : " ", std::to_string(a.numero), a.nom,
                             table::texte_type(a.type), a.degats, table::signe(a.bonus),
                             std::to_string(a.critique.value_or(c.d.attaque.critique)), toucher,
                             approx + table::nombre_francais(m)));
    }
    return out;
}

std::string forme_critique(const table::formule_degats &f) {
    return f.facteur == 2 ? table::remplir(t::double_total, {f.texte}) : f.texte;
}

std::vector<std::string> fiche(const Contexte &c, int numero) {
    const table::arme_prete &p = c.d.armes[static_cast<std::size_t>(numero - 1)];
    const table::arme &a = p.a;
    std::vector<std::string> out;
    out.push_back(table::remplir(t::fiche, {std::to_string(a.numero), a.nom, table::texte_type(a.type)}));
    out.push_back(table::remplir(t::fiche_bonus,
                                 {table::signe(a.bonus), std::to_string(a.critique.value_or(c.d.attaque.critique)),
                                  a.critique ? std::string_view{} : t::critique_regles}));
    auto degats = [&](std::string_view mot, const std::string &formule, const table::degats_arme &d) {
        out.push_back(
            table::remplir(t::fiche_degats, {mot, formule, table::nombre_francais(d.normal.moyenne),
                                             forme_critique(d.critique), table::nombre_francais(d.critique.moyenne)}));
    };
    degats(t::degats_mot, a.degats, p.degats);
    if (p.deux_mains) degats(t::deux_mains_mot, *a.degats_deux_mains, *p.deux_mains);
    if (a.portee) out.push_back(table::remplir(t::fiche_portee, {*a.portee}));
    if (!a.proprietes.empty()) {
        std::string mots;
        for (const auto &m : a.proprietes) mots += (mots.empty() ? "" : ", ") + m;
        out.push_back(table::remplir(t::fiche_proprietes, {mots}));
    }
    if (a.notes) out.push_back(table::remplir(t::fiche_notes, {*a.notes}));
    if (!c.scene.defense_adverse) {
        out.push_back(std::string{t::fiche_sans_defense});
        return out;
    }
    const table::de_attaque de = table::de_des_regles(c.d.attaque);
    const table::chances ch =
        table::chances_attaque(table::loi_naturelle{de, table::avantage::aucun}, a.bonus, *c.scene.defense_adverse,
                               a.critique.value_or(c.d.attaque.critique), de, c.d.attaque);
    const table::evaluation e = table::evaluer(p, c.scene.defense_adverse, c.d.attaque);
    out.push_back(table::remplir(
        t::fiche_chances,
        {std::to_string(*c.scene.defense_adverse), table::pourcentage(ch.toucher()),
         ch.critique > 0 ? table::remplir(t::fiche_critique, {table::pourcentage(ch.critique)}) : std::string{},
         e.exacte ? std::string_view{} : t::environ, table::nombre_francais(*e.moyenne)}));
    return out;
}

std::vector<table::evaluation> toutes_evaluees(const Contexte &c) {
    std::vector<table::evaluation> out;
    for (const auto &a : c.d.armes) out.push_back(table::evaluer(a, c.scene.defense_adverse, c.d.attaque));
    return out;
}

// What an entry shows, once its change (if any) is committed.
std::vector<std::string> montrer(const table::saisie_armes &s, const Contexte &c, Vue &vue) {
    std::vector<std::string> out;
    vue = Vue{toutes_evaluees(c), false};
    switch (s.commande) {
    case table::commande_armes::liste:
        out.push_back(etat_ligne(c));
        out.push_back(std::string{t::toutes});
        for (auto &l : tableau(c, vue.liste)) out.push_back(std::move(l));
        break;
    case table::commande_armes::melee:
    case table::commande_armes::distance: {
        const bool melee = s.commande == table::commande_armes::melee;
        const std::string_view quoi = melee ? t::de_melee : t::a_distance;
        vue = Vue{table::classer_armes(c.d.armes, melee ? table::type_arme::melee : table::type_arme::distance,
                                       c.scene.defense_adverse, c.d.attaque),
                  true};
        out.push_back(etat_ligne(c));
        out.push_back(c.scene.defense_adverse
                          ? table::remplir(t::classees, {quoi, std::to_string(*c.scene.defense_adverse)})
                          : table::remplir(t::classees_sans_defense, {quoi}));
        if (vue.liste.empty())
            out.push_back(table::remplir(t::aucune_du_type, {quoi}));
        else
            for (auto &l : tableau(c, vue.liste)) out.push_back(std::move(l));
        break;
    }
    case table::commande_armes::fiche: out = fiche(c, *s.valeur); break;
    case table::commande_armes::defense:
        out.push_back(s.valeur ? table::remplir(t::defense_posee, {std::to_string(*s.valeur)})
                               : std::string{t::defense_effacee});
        break;
    case table::commande_armes::courante: {
        const table::arme_prete *a = c.d.arme(s.valeur);
        out.push_back(a != nullptr ? table::remplir(t::arme_posee, {std::to_string(a->a.numero), a->a.nom})
                                   : std::string{t::arme_effacee});
        if (a != nullptr) {
            auto f = fiche(c, a->a.numero);
            out.push_back(f.back());
        }
        break;
    }
    }
    return out;
}

// The change an entry makes to the shared state, as one command of the
// fight's journal (combat's undo takes it back), in the transaction given.
void appliquer(table::Transaction &tr, const table::saisie_armes &s, const Contexte &c) {
    if (s.commande == table::commande_armes::defense) table::poser_defense_adverse(tr, s.valeur);
    if (s.commande == table::commande_armes::courante) {
        const table::arme_prete *a = c.d.arme(s.valeur);
        table::poser_arme_courante(tr, s.valeur,
                                   a != nullptr ? std::optional<std::string_view>{a->a.nom} : std::nullopt);
    }
}

bool change(const table::saisie_armes &s) {
    return s.commande == table::commande_armes::defense || s.commande == table::commande_armes::courante;
}

// An entry of a stream or of the window: checked against the files and
// the shared state as they are now, its change committed; or its refusal
// said and nothing.
std::optional<table::saisie_armes> accepter(std::string_view entree, const fs::path &dossier, table::Base &base,
                                            bool fenetre) {
    const Contexte c{dossier, base};
    auto s = acceptee(verifier(entree, c), entree, fenetre);
    if (s && change(*s)) {
        table::Transaction tr{base};
        appliquer(tr, *s, c);
        tr.valider();
    }
    return s;
}

json en_json(const Contexte &c, const Vue &vue) {
    json o;
    // The shape's version (share/tirandelle/schemas/armes.schema.json).
    o["version"] = 1;
    o["defense"] = c.scene.defense_adverse ? json(*c.scene.defense_adverse) : json(nullptr);
    o["courante"] = c.d.arme(c.scene.arme) != nullptr ? json(*c.scene.arme) : json(nullptr);
    o["classee"] = vue.classee;
    json liste = json::array();
    for (const table::evaluation &e : vue.liste) {
        const table::arme_prete &p = c.d.armes[static_cast<std::size_t>(e.numero - 1)];
        json a;
        a["numero"] = e.numero;
        a["nom"] = p.a.nom;
        a["type"] = table::texte_type(p.a.type);
        a["degats"] = p.a.degats;
        a["chance"] = e.chance ? json(*e.chance) : json(nullptr);
        a["moyenne"] = e.moyenne ? json(*e.moyenne) : json(nullptr);
        a["bonus"] = p.a.bonus;
        a["critique"] = p.a.critique.value_or(c.d.attaque.critique);
        a["moyenne_touche"] = e.moyenne_touche;
        a["degats_critiques"] = forme_critique(p.degats.critique);
        a["moyenne_critique"] = p.degats.critique.moyenne;
        a["moyenne_exacte"] = e.exacte;
        liste.push_back(std::move(a));
    }
    o["armes"] = std::move(liste);
    return o;
}

void aide() { aide_grammaire(t::usage, table::grammaire_armes(), 8, false, t::options, t::usage_fin); }

// Entries of the command line: all read and checked first, so that one
// refused changes nothing; the changes in one transaction, committed before
// anything is shown.
int arguments(table::Base &base, const fs::path &dossier, const Options &o) {
    std::vector<table::saisie_armes> saisies;
    {
        const Contexte c{dossier, base};
        auto verifiees = toutes_verifiees(o.entrees, [&](std::string_view e) { return verifier(e, c); });
        if (!verifiees) return statut_refus;
        saisies = std::move(*verifiees);
        bool changes = false;
        for (const auto &s : saisies) changes = changes || change(s);
        if (changes) {
            table::Transaction tr{base};
            for (const auto &s : saisies) appliquer(tr, s, c);
            tr.valider();
        }
    }
    // Each entry shown with the state as it stood after it.
    const Contexte avant{dossier, base};
    table::Scene scene = avant.scene;
    Vue vue{toutes_evaluees(avant), false};
    std::vector<std::string> sorties;
    for (const auto &s : saisies) {
        Contexte c{dossier, base};
        if (s.commande == table::commande_armes::defense) scene.defense_adverse = s.valeur;
        if (s.commande == table::commande_armes::courante) scene.arme = s.valeur;
        c.scene = scene;
        const auto lignes = montrer(s, c, vue);
        if (!o.json) sorties.insert(sorties.end(), lignes.begin(), lignes.end());
    }
    if (o.json) {
        Contexte c{dossier, base};
        ligne(en_json(c, vue).dump());
    } else {
        for (const auto &l : sorties) ligne(l);
    }
    vider();
    return statut_ok;
}

// Standard input a pipe or a file: one entry a line, each committed and shown
// ("> ENTREE" then its lines) before the next is read.
int flux(table::Base &base, const fs::path &dossier, bool json_demande) {
    Vue vue;
    bool vue_faite = false;
    const int statut = chaque_entree(
        [&](std::string_view l) {
            const auto s = accepter(l, dossier, base, false);
            if (!s) return suite_entree::refusee;
            const Contexte c{dossier, base};
            const auto lignes = montrer(*s, c, vue);
            vue_faite = true;
            if (json_demande) return suite_entree::lire;
            ligne("> " + std::string{l});
            for (const auto &x : lignes) ligne(x);
            vider();
            return suite_entree::lire;
        },
        apres_base_abimee::lire_la_suite);
    if (json_demande && statut != statut_echec) {
        const Contexte c{dossier, base};
        if (!vue_faite) vue = Vue{toutes_evaluees(c), false};
        ligne(en_json(c, vue).dump());
    }
    vider();
    return statut;
}

// The window: the list first, then commands typed in the weapon entry mode,
// each against the files and the shared state as they are at that moment.
[[noreturn]] void session(int argc, char *argv[], table::Base &base, const fs::path &dossier) {
    ouvrir_fenetre_armes(argc, argv, t::titre_fenetre.data(), t::titre_banniere, "5F", base, t::rappel);
    bool debut = true;
    for (;;) {
        char saisie[TOOLKIT_LIGNE_SIZE] = "";
        if (!debut) invite(saisie, nomajloc_choix_arme);  // q ends the program; every change is committed
        debut = false;
        en_fenetre([&] {
            const auto s = accepter(saisie, dossier, base, true);
            if (!s) return;
            const Contexte c{dossier, base};
            Vue vue;
            for (const auto &l : montrer(*s, c, vue)) ligne(l);
        });
    }
}

// The entries from the command line, from a stream, or typed in the window;
// --json alone gives the state and the list of every weapon.
int selon_les_entrees(int argc, char *argv[], table::Base &base, const fs::path &dossier, const Options &o) {
    const auto entrees = [&] { return arguments(base, dossier, o); };
    return selon_la_source(
        o, entrees, [&] { return flux(base, dossier, o.json); }, entrees, [&] { session(argc, argv, base, dossier); });
}

}  // namespace

int main(int argc, char *argv[]) {
    tirandelle::suite::demarrer(argc, argv, {"armes", aide});
    return principal<DonneesArmes>(argc, argv, {"armes", false}, aide, selon_les_entrees);
}
