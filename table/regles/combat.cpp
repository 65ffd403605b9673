// SPDX-License-Identifier: MIT
#include "table/regles/combat.hpp"

#include "table/socle/erreur.hpp"
#include "table/socle/textes.hpp"

#include "toolkit.h"

#include <algorithm>
#include <vector>

namespace table {

namespace {

namespace t {
inline constexpr std::string_view personne = "aucun combattant n° {} (les numéros sont à gauche du tableau)";
inline constexpr std::string_view pas_entree = "aucune entrée n° {} dans personnages.toml (A pour la liste)";
inline constexpr std::string_view pas_etat = "aucun état n° {} dans etats.toml (m pour la liste)";
inline constexpr std::string_view liste_vide = "personnages.toml ne liste personne";
inline constexpr std::string_view etats_vides = "etats.toml ne liste aucun état";
inline constexpr std::string_view ligne_perso = "{}. {} ({}) : PV {}, défense {}, initiative {}";
inline constexpr std::string_view ligne_etat = "{}. {}{}";
inline constexpr std::string_view rejoint = "{} rejoint le combat (n° {}, PV {})";
inline constexpr std::string_view initiative = "{} : initiative {}";
inline constexpr std::string_view jet_init = "{} : initiative {} {} = {}";
inline constexpr std::string_view jet_groupe = "{} : initiative {} (celle du groupe)";
inline constexpr std::string_view rien_a_lancer = "chaque combattant a déjà son initiative";
inline constexpr std::string_view ordre = "ordre d'initiative établi";
inline constexpr std::string_view personne_au_combat = "personne n'est au combat (Ak pour faire entrer l'entrée k)";
inline constexpr std::string_view personne_debout = "aucun combattant n'est en état de jouer";
inline constexpr std::string_view tour = "round {} : au tour de {}";
inline constexpr std::string_view fin_etat = "{} : « {} » prend fin";
inline constexpr std::string_view rappel_concentration = "rappel : {} fait un jet de concentration, difficulté {}";
inline constexpr std::string_view concentration = "{} se concentre : jet de concentration, difficulté {}";
inline constexpr std::string_view degats = "{} subit {} dégâts{} : PV {}/{}";
inline constexpr std::string_view absorbes = " ({} absorbés par les PV temporaires)";
inline constexpr std::string_view hors_combat = "{} est hors combat";
inline constexpr std::string_view soins = "{} récupère {} PV : PV {}/{}";
inline constexpr std::string_view revient = "{} revient au combat";
inline constexpr std::string_view pv_temp = "{} a {} PV temporaires";
inline constexpr std::string_view attente = "dégâts en attente : {} ; c- les applique au combattant c";
inline constexpr std::string_view pas_attente = "aucun dégât en attente (-V pour en lancer, ou attaque)";
inline constexpr std::string_view pose = "{} : « {} »{}";
inline constexpr std::string_view pour_rounds = " pour {} rounds";
inline constexpr std::string_view pour_un_round = " pour 1 round";
inline constexpr std::string_view retire = "{} n'est plus « {} »";
inline constexpr std::string_view ne_porte_pas = "{} n'a pas l'état « {} »";
inline constexpr std::string_view quitte = "{} quitte le combat";
inline constexpr std::string_view annule = "annulé : {}";
inline constexpr std::string_view rien_a_annuler = "rien à annuler : le combat est à son début";
inline constexpr std::string_view retabli = "rétabli : {}";
inline constexpr std::string_view rien_a_retablir = "rien à rétablir";
}  // namespace t

constexpr long long plafond = 1'000'000'000;

std::string nombre(long long v) { return std::to_string(v); }

Combattant &combattant(Scene &s, int numero) {
    if (Combattant *c = s.trouver(numero)) return *c;
    throw ErreurCommande{remplir(t::personne, {nombre(numero)})};
}

// Condition k of etats.toml, from 1.
const EtatDefini &etat_defini(const Contexte &ctx, int k) {
    if (k < 1 || static_cast<std::size_t>(k) > ctx.etats.size())
        throw ErreurCommande{remplir(t::pas_etat, {nombre(k)})};
    return ctx.etats[static_cast<std::size_t>(k - 1)];
}

// Damage, healing and the like are never negative nor beyond reason.
long long borne(long long v) { return std::clamp(v, 0LL, plafond); }

// The names in the fight stay distinct: "Gobelin 1", "Gobelin 2"... and a
// second group of the same entry goes on from the last number.
std::vector<std::string> noms_libres(const Scene &s, const std::string &nom, int combien) {
    int dernier = 0;
    bool seul_pris = false;
    for (const auto &c : s.combattants) {
        if (c.nom == nom) seul_pris = true;
        if (c.nom.size() > nom.size() + 1 && c.nom.starts_with(nom + " ")) {
            const std::string fin = c.nom.substr(nom.size() + 1);
            if (fin.find_first_not_of("0123456789") == std::string::npos && fin.size() < 7)
                dernier = std::max(dernier, std::stoi(fin));
        }
    }
    std::vector<std::string> r;
    if (combien == 1 && !seul_pris && dernier == 0) {
        r.push_back(nom);
        return r;
    }
    const int depart = std::max(dernier, seul_pris ? 1 : 0) + 1;
    for (int i = 0; i < combien; ++i) r.push_back(nom + " " + std::to_string(depart + i));
    return r;
}

long long tirer(std::string_view formule) {
    const Jet j = lancer_valeur(std::string{formule});
    return j.total;
}

// Counts down the bearer's conditions by one round; those that end go.
void decompter(Combattant &c, std::vector<std::string> &lignes) {
    for (auto it = c.etats.begin(); it != c.etats.end();) {
        if (it->rounds && --*it->rounds <= 0) {
            lignes.push_back(remplir(t::fin_etat, {c.nom, it->nom}));
            it = c.etats.erase(it);
        } else {
            ++it;
        }
    }
}

void subir(Combattant &c, long long d, const Regles &regles, std::vector<std::string> &lignes) {
    const bool debout = !c.hors_combat();
    const long long absorbe = std::min(c.pv_temp, d);
    c.pv_temp -= absorbe;
    c.pv = std::max(0LL, c.pv - (d - absorbe));
    lignes.push_back(remplir(t::degats, {c.nom, nombre(d), absorbe > 0 ? remplir(t::absorbes, {nombre(absorbe)}) : "",
                                         nombre(c.pv), nombre(c.pv_max)}));
    if (debout && c.hors_combat()) lignes.push_back(remplir(t::hors_combat, {c.nom}));
    if (d > 0 && c.concentre() && regles.concentration && !c.hors_combat()) {
        const long long dd = regles.concentration->valeur(d);
        c.concentration_dd.push_back(dd);
        lignes.push_back(remplir(t::concentration, {c.nom, nombre(dd)}));
    }
}

// The next combatant able to play after the one at index i (wrapping);
// none when nobody can.
std::optional<std::size_t> suivant(const Scene &s, std::optional<std::size_t> i, bool &tour_complet) {
    const std::size_t n = s.combattants.size();
    tour_complet = false;
    for (std::size_t pas = 1; pas <= n; ++pas) {
        const std::size_t j = i ? (*i + pas) % n : pas - 1;
        if (i && *i + pas >= n) tour_complet = true;
        if (!s.combattants[j].hors_combat()) return j;
    }
    return std::nullopt;
}

std::optional<std::size_t> index_de(const Scene &s, std::optional<int> numero) {
    if (!numero) return std::nullopt;
    for (std::size_t i = 0; i < s.combattants.size(); ++i)
        if (s.combattants[i].numero == *numero) return i;
    return std::nullopt;
}

Effet fait(std::vector<std::string> lignes, const Commande &cmd) {
    Effet e;
    e.change = true;
    e.journal = cmd.texte;
    for (std::size_t i = 0; i < lignes.size(); ++i) e.journal += (i == 0 ? " : " : " ; ") + lignes[i];
    e.lignes = std::move(lignes);
    return e;
}

Effet montre(std::vector<std::string> lignes) {
    Effet e;
    e.lignes = std::move(lignes);
    return e;
}

}  // namespace

Jet lancer_valeur(const std::string &valeur) {
    Jet j;
    if (!valeur.empty() && valeur.find_first_not_of("0123456789") == std::string::npos) {
        j.total = std::stoll(valeur.substr(0, 12));
        j.detail = valeur;
        return j;
    }
    static char resultat[4096];
    static char converti[2 * sizeof resultat + 1];
    int position = 0;
    const int s = des_lancer(valeur.c_str(), resultat, sizeof resultat, &j.total, &position);
    if (s == TOOLKIT_DES_OK) {
        // Of several lines (a formula "Kx"), the last one: its total is kept.
        std::string_view lignes = linux_acc(resultat, converti);
        if (const auto nl = lignes.rfind('\n'); nl != std::string_view::npos) lignes.remove_prefix(nl + 1);
        j.detail = lignes;
    } else if (s == TOOLKIT_DES_TAMPON) {
        j.detail = valeur + " = " + std::to_string(j.total);
    } else {
        char message[256];
        throw ErreurCommande{
            remplir(textes::formule_fausse, {valeur, std::to_string(position), linux_acc(des_message(s), message)})};
    }
    return j;
}

void ordonner(Scene &scene, const Regles &regles) {
    const bool croissant = regles.initiative == SensInitiative::croissante;
    const bool par_bonus = regles.departage == Departage::bonus;
    std::stable_sort(scene.combattants.begin(), scene.combattants.end(), [&](const Combattant &a, const Combattant &b) {
        // Those without initiative yet come last, in their order of arrival.
        if (a.initiative.has_value() != b.initiative.has_value()) return a.initiative.has_value();
        if (a.initiative && *a.initiative != *b.initiative)
            return croissant ? *a.initiative < *b.initiative : *a.initiative > *b.initiative;
        if (a.initiative && par_bonus) {
            // The larger bonus first, then the larger tie roll; the members
            // of a group share both and stay together.
            if (a.bonus != b.bonus) return a.bonus > b.bonus;
            if (a.departage != b.departage) return a.departage > b.departage;
        }
        return a.arrivee < b.arrivee;
    });
}

Effet appliquer(Scene &s, const Commande &cmd, const Contexte &ctx) {
    std::vector<std::string> lignes;
    switch (cmd.genre) {
    case Genre::annuler:
    case Genre::retablir: throw ErreurCommande{"annuler et rétablir passent par la table"};

    case Genre::liste_personnages: {
        if (ctx.personnages.empty()) return montre({std::string{t::liste_vide}});
        int i = 1;
        for (const auto &p : ctx.personnages)
            lignes.push_back(remplir(t::ligne_perso, {nombre(i++), p.nom, p.camp, p.pv, nombre(p.defense),
                                                      (p.initiative >= 0 ? "+" : "") + nombre(p.initiative)}));
        return montre(std::move(lignes));
    }

    case Genre::liste_etats: {
        if (ctx.etats.empty()) return montre({std::string{t::etats_vides}});
        int i = 1;
        for (const auto &e : ctx.etats)
            lignes.push_back(
                remplir(t::ligne_etat, {nombre(i++), e.nom, e.description.empty() ? "" : " : " + e.description}));
        return montre(std::move(lignes));
    }

    case Genre::rejoindre: {
        if (cmd.k < 1 || static_cast<std::size_t>(cmd.k) > ctx.personnages.size())
            throw ErreurCommande{remplir(t::pas_entree, {nombre(cmd.k)})};
        const Personnage &p = ctx.personnages[static_cast<std::size_t>(cmd.k - 1)];
        const int groupe = cmd.x > 1 ? s.prochain_groupe++ : 0;
        for (const std::string &nom : noms_libres(s, p.nom, cmd.x)) {
            const Jet pv = lancer_valeur(p.pv);
            Combattant c;
            c.numero = s.prochain_numero++;
            c.arrivee = s.prochain_arrivee++;
            c.nom = nom;
            c.camp = p.camp;
            c.bonus = p.initiative;
            c.defense = p.defense;
            c.groupe = groupe;
            c.pv = c.pv_max = std::clamp(pv.total, 1LL, plafond);
            lignes.push_back(remplir(t::rejoint, {nom, nombre(c.numero), pv.detail}));
            s.combattants.push_back(std::move(c));
        }
        ordonner(s, ctx.regles);
        return fait(std::move(lignes), cmd);
    }

    case Genre::initiative: {
        Combattant &c = combattant(s, cmd.c);
        const Jet j = lancer_valeur(cmd.valeur);
        c.initiative = std::clamp(j.total, -plafond, plafond);
        c.departage = tirer("1d1000000");
        lignes.push_back(remplir(t::initiative, {c.nom, j.detail}));
        ordonner(s, ctx.regles);
        return fait(std::move(lignes), cmd);
    }

    case Genre::jets_initiative: {
        if (s.combattants.empty()) throw ErreurCommande{std::string{t::personne_au_combat}};
        struct Tirage {
            long long initiative;
            long long departage;
        };
        std::vector<std::pair<int, Tirage>> groupes;  // one roll per group
        for (auto &c : s.combattants) {
            if (c.initiative) continue;
            auto deja =
                std::find_if(groupes.begin(), groupes.end(), [&](const auto &g) { return g.first == c.groupe; });
            if (c.groupe != 0 && deja != groupes.end()) {
                c.initiative = deja->second.initiative;
                c.departage = deja->second.departage;
                lignes.push_back(remplir(t::jet_groupe, {c.nom, nombre(*c.initiative)}));
                continue;
            }
            const Jet j = lancer_valeur(ctx.regles.de_initiative);
            c.initiative = std::clamp(j.total + c.bonus, -plafond, plafond);
            c.departage = tirer("1d1000000");
            if (c.groupe != 0) groupes.push_back({c.groupe, {*c.initiative, c.departage}});
            lignes.push_back(remplir(t::jet_init, {c.nom, j.detail,
                                                   (c.bonus < 0 ? "- " : "+ ") +
                                                       nombre(c.bonus < 0 ? -static_cast<long long>(c.bonus) : c.bonus),
                                                   nombre(*c.initiative)}));
        }
        if (lignes.empty()) lignes.push_back(std::string{t::rien_a_lancer});
        const std::vector<Combattant> avant = s.combattants;
        ordonner(s, ctx.regles);
        if (lignes.size() == 1 && lignes[0] == t::rien_a_lancer && avant == s.combattants)
            return montre(std::move(lignes));
        lignes.push_back(std::string{t::ordre});
        return fait(std::move(lignes), cmd);
    }

    case Genre::tour_suivant: {
        if (s.combattants.empty()) throw ErreurCommande{std::string{t::personne_au_combat}};
        const auto ici = index_de(s, s.actif);
        bool tour_complet = false;
        const auto la = suivant(s, ici, tour_complet);
        if (!la) throw ErreurCommande{std::string{t::personne_debout}};
        if (ici && ctx.regles.decompte_etats == Decompte::fin_tour) decompter(s.combattants[*ici], lignes);
        if (!ici || tour_complet || s.round == 0) s.round = std::max(1, tour_complet ? s.round + 1 : s.round);
        Combattant &c = s.combattants[*la];
        s.actif = c.numero;
        lignes.insert(lignes.begin(), remplir(t::tour, {nombre(s.round), c.nom}));
        if (ctx.regles.decompte_etats == Decompte::debut_tour) decompter(c, lignes);
        for (auto &x : s.combattants) {
            for (const long long dd : x.concentration_dd)
                lignes.push_back(remplir(t::rappel_concentration, {x.nom, nombre(dd)}));
            x.concentration_dd.clear();
        }
        // Pending damage belongs to the turn that rolled it.
        s.degats.reset();
        return fait(std::move(lignes), cmd);
    }

    case Genre::degats: {
        Combattant &c = combattant(s, cmd.c);
        const Jet j = lancer_valeur(cmd.valeur);
        if (j.detail != cmd.valeur) lignes.push_back(j.detail);
        subir(c, borne(j.total), ctx.regles, lignes);
        return fait(std::move(lignes), cmd);
    }

    case Genre::degats_attente: {
        const Jet j = lancer_valeur(cmd.valeur);
        s.degats = DegatsEnAttente{borne(j.total), j.detail};
        lignes.push_back(remplir(t::attente, {j.detail}));
        return fait(std::move(lignes), cmd);
    }

    case Genre::appliquer_attente: {
        Combattant &c = combattant(s, cmd.c);
        if (!s.degats) throw ErreurCommande{std::string{t::pas_attente}};
        subir(c, s.degats->valeur, ctx.regles, lignes);
        return fait(std::move(lignes), cmd);
    }

    case Genre::soins: {
        Combattant &c = combattant(s, cmd.c);
        const Jet j = lancer_valeur(cmd.valeur);
        if (j.detail != cmd.valeur) lignes.push_back(j.detail);
        const bool etait_hors = c.hors_combat();
        const long long avant = c.pv;
        c.pv = std::min(c.pv_max, c.pv + borne(j.total));
        lignes.push_back(remplir(t::soins, {c.nom, nombre(c.pv - avant), nombre(c.pv), nombre(c.pv_max)}));
        if (etait_hors && !c.hors_combat()) lignes.push_back(remplir(t::revient, {c.nom}));
        return fait(std::move(lignes), cmd);
    }

    case Genre::pv_temporaires: {
        Combattant &c = combattant(s, cmd.c);
        const Jet j = lancer_valeur(cmd.valeur);
        if (j.detail != cmd.valeur) lignes.push_back(j.detail);
        const long long v = borne(j.total);
        c.pv_temp = ctx.regles.pv_temporaires == PvTemporaires::cumul ? std::min(plafond, c.pv_temp + v)
                                                                      : std::max(c.pv_temp, v);
        lignes.push_back(remplir(t::pv_temp, {c.nom, nombre(c.pv_temp)}));
        return fait(std::move(lignes), cmd);
    }

    case Genre::poser_etat: {
        Combattant &c = combattant(s, cmd.c);
        const EtatDefini &e = etat_defini(ctx, cmd.k);
        EtatPorte porte{e.nom, cmd.duree, e.concentration};
        auto it = std::find_if(c.etats.begin(), c.etats.end(), [&](const EtatPorte &x) { return x.nom == e.nom; });
        if (it != c.etats.end())
            *it = porte;
        else
            c.etats.push_back(porte);
        const std::string duree = !cmd.duree        ? ""
                                  : *cmd.duree == 1 ? std::string{t::pour_un_round}
                                                    : remplir(t::pour_rounds, {nombre(*cmd.duree)});
        lignes.push_back(remplir(t::pose, {c.nom, e.nom, duree}));
        return fait(std::move(lignes), cmd);
    }

    case Genre::retirer_etat: {
        Combattant &c = combattant(s, cmd.c);
        const EtatDefini &e = etat_defini(ctx, cmd.k);
        auto it = std::find_if(c.etats.begin(), c.etats.end(), [&](const EtatPorte &x) { return x.nom == e.nom; });
        if (it == c.etats.end()) throw ErreurCommande{remplir(t::ne_porte_pas, {c.nom, e.nom})};
        c.etats.erase(it);
        lignes.push_back(remplir(t::retire, {c.nom, e.nom}));
        return fait(std::move(lignes), cmd);
    }

    case Genre::retrait: {
        const Combattant &c = combattant(s, cmd.c);
        lignes.push_back(remplir(t::quitte, {c.nom}));
        if (s.actif == c.numero) {
            // The turn passes to the one who came next, without a count.
            const std::size_t ici = *index_de(s, s.actif);
            s.combattants.erase(s.combattants.begin() + static_cast<std::ptrdiff_t>(ici));
            s.actif.reset();
            const std::optional<std::size_t> avant = ici == 0 ? std::nullopt : std::optional{ici - 1};
            bool tour_complet = false;
            if (const auto la = suivant(s, avant, tour_complet)) {
                s.actif = s.combattants[*la].numero;
                lignes.push_back(remplir(t::tour, {nombre(s.round), s.combattants[*la].nom}));
            }
        } else {
            std::erase_if(s.combattants, [&](const Combattant &x) { return x.numero == cmd.c; });
        }
        return fait(std::move(lignes), cmd);
    }
    }
    throw ErreurCommande{"commande inconnue"};
}

Effet executer(Transaction &transaction, const Commande &cmd, const Contexte &ctx) {
    if (cmd.genre == Genre::annuler) {
        const auto fait_avant = transaction.annuler();
        return montre({fait_avant ? remplir(t::annule, {*fait_avant}) : std::string{t::rien_a_annuler}});
    }
    if (cmd.genre == Genre::retablir) {
        const auto fait_avant = transaction.retablir();
        return montre({fait_avant ? remplir(t::retabli, {*fait_avant}) : std::string{t::rien_a_retablir}});
    }
    Scene s = transaction.scene();
    Effet e = appliquer(s, cmd, ctx);
    if (e.change) transaction.enregistrer(cmd.texte, e.journal, s);
    return e;
}

}  // namespace table
