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
inline constexpr std::string_view deja_touche = "{} a déjà subi ces dégâts en attente ({}) : rien ne change";
inline constexpr std::string_view remplace = "remplace {} dégâts en attente qui n'ont touché personne ({})";
inline constexpr std::string_view groupe_init = "{} : initiative {} (celle du groupe)";
inline constexpr std::string_view hors_groupe = "{} quitte son groupe : son initiative est désormais la sienne";
inline constexpr std::string_view sans_groupe = "{} n'est dans aucun groupe";
inline constexpr std::string_view tombe = "{} tombe à 0 PV : jets contre la mort à son tour (cj)";
inline constexpr std::string_view echec_a_terre = "{} : {} contre la mort ({} réussites, {} échecs)";
inline constexpr std::string_view un_echec = "1 échec";
inline constexpr std::string_view deux_echecs = "2 échecs";
inline constexpr std::string_view jet_mort = "{} : jet contre la mort {}, {} ({} réussites, {} échecs)";
inline constexpr std::string_view reussite = "réussite";
inline constexpr std::string_view echec = "échec";
inline constexpr std::string_view echec_double = "deux échecs";
inline constexpr std::string_view sursaut = "{} : jet contre la mort {}, {} se relève avec 1 PV";
inline constexpr std::string_view stable = "{} est stable";
inline constexpr std::string_view mort = "{} est mort";
inline constexpr std::string_view pas_mourant = "{} ne fait pas de jet contre la mort : {}";
inline constexpr std::string_view debout = "il n'est pas à 0 PV";
inline constexpr std::string_view est_stable = "il est stable";
inline constexpr std::string_view est_mort = "il est mort";
inline constexpr std::string_view pas_pj = "seuls les PJ en font (camp « PJ »)";
inline constexpr std::string_view sans_jets = "les règles n'en prévoient pas (jets_contre_la_mort)";
inline constexpr std::string_view jet_hors_de = "jet physique {} hors du dé {} ({} à {})";
inline constexpr std::string_view fiche = "{}. {} ({}) : PV {}/{}{}, défense {}, initiative {}{}";
inline constexpr std::string_view fiche_temp = " (+{} temporaires)";
inline constexpr std::string_view fiche_groupe = ", groupe {}";
inline constexpr std::string_view fiche_etats = "états : {}";
inline constexpr std::string_view fiche_notes = "notes : {}";
inline constexpr std::string_view fiche_sans_notes = "notes : aucune";
inline constexpr std::string_view rate = "raté : aucun dégât en attente";
inline constexpr std::string_view rate_efface = "raté : les {} dégâts en attente ({}) sont effacés";
inline constexpr std::string_view attente_attaque = "dégâts en attente : {} ({})";
inline constexpr std::string_view annule = "annulé : {}";
inline constexpr std::string_view rien_a_annuler = "rien à annuler : le combat est à son début";
inline constexpr std::string_view retabli = "rétabli : {}";
inline constexpr std::string_view rien_a_retablir = "rien à rétablir";
}  // namespace t

// Upper bound for hit points, damage, healing, temporary hit points and initiatives; borne and the
// clamps below keep every such value within it.
constexpr long long plafond = 1'000'000'000;

std::string nombre(long long v) { return std::to_string(v); }

// Every command that names a combatant by number goes through this lookup, so an unknown number
// throws before the scene is touched.
Combattant &combattant(Scene &s, int numero) {
    if (Combattant *c = s.trouver(numero)) return *c;
    throw ErreurCommande{remplir(t::personne, {nombre(numero)})};
}

// Condition k of etats.toml, from 1.
const EtatDefini &etat_defini(const Contexte &ctx, int k) {
    // k counts from 1, as listed by liste_etats; the check on k < 1 comes before the cast, so a
    // negative k is refused rather than wrapped into a huge index.
    if (k < 1 || static_cast<std::size_t>(k) > ctx.etats.size())
        throw ErreurCommande{remplir(t::pas_etat, {nombre(k)})};
    return ctx.etats[static_cast<std::size_t>(k - 1)];
}

// Damage, healing and the like are never negative nor beyond reason.
long long borne(long long v) { return std::clamp(v, 0LL, plafond); }

// The names in the fight stay distinct: "Gobelin 1", "Gobelin 2"... and a
// second group of the same entry goes on from the last number.
std::vector<std::string> noms_libres(const Scene &s, const std::string &nom, int combien) {
    // dernier is the highest numeric suffix already used after "nom ", and seul_pris tells whether
    // the bare name is taken. Example: with "Gobelin" alone in the fight, adding 2 gives depart =
    // max(0, 1) + 1 = 2, so "Gobelin 2" and "Gobelin 3". With "Gobelin 1" and "Gobelin 2", adding
    // 1 gives "Gobelin 3". In an empty fight, adding 1 gives plain "Gobelin".
    int dernier = 0;
    bool seul_pris = false;
    for (const auto &c : s.combattants) {
        if (c.nom == nom) seul_pris = true;
        // The length test leaves at least one character after the space, so fin is never empty.
        if (c.nom.size() > nom.size() + 1 && c.nom.starts_with(nom + " ")) {
            const std::string fin = c.nom.substr(nom.size() + 1);
            // Only a suffix made wholly of digits counts, and fewer than 7 digits keeps std::stoi
            // within int.
            if (fin.find_first_not_of("0123456789") == std::string::npos && fin.size() < 7)
                dernier = std::max(dernier, std::stoi(fin));
        }
    }
    std::vector<std::string> r;
    // The bare name is used only for a single arrival when no copy of that name exists yet,
    // numbered or not.
    if (combien == 1 && !seul_pris && dernier == 0) {
        r.push_back(nom);
        return r;
    }
    const int depart = std::max(dernier, seul_pris ? 1 : 0) + 1;
    for (int i = 0; i < combien; ++i) r.push_back(nom + " " + std::to_string(depart + i));
    return r;
}

// Only the total is kept; the toolkit's detail line is dropped.
long long tirer(std::string_view formule) {
    const Jet j = lancer_valeur(std::string{formule});
    return j.total;
}

// Counts down by one turn the bearer's conditions that it has begun a turn
// under; those that reach 0 end.
void decompter(Combattant &c, std::vector<std::string> &lignes) {
    // erase returns the next iterator, so the loop advances only when nothing was removed.
    for (auto it = c.etats.begin(); it != c.etats.end();) {
        // Only conditions with a duration that their bearer has already begun a turn under are
        // counted down; a duration of 1 ends the first time it is counted, and a condition without
        // rounds never ends here.
        if (it->entame && it->rounds && --*it->rounds <= 0) {
            lignes.push_back(remplir(t::fin_etat, {c.nom, it->nom}));
            it = c.etats.erase(it);
        } else {
            ++it;
        }
    }
}

// A character at 0 hit points rolls against death instead of leaving the
// fight, when the rules say so.
bool fait_des_jets(const Combattant &c, const Regles &regles) { return regles.jets_contre_la_mort && c.camp == "PJ"; }

// Who takes a turn: a combatant standing, or a character dying (neither
// stable nor dead) who rolls against death.
bool peut_jouer(const Combattant &c) { return !c.hors_combat() || (c.jets && !c.jets->stable && !c.jets->mort); }

// Failures against death: dead at the rules' count.
void echouer_contre_la_mort(Combattant &c, int combien, const Regles &regles, std::vector<std::string> &lignes) {
    // Precondition: c.jets is set; subir dereferences it only after checking it.
    JetsContreLaMort &j = *c.jets;
    if (j.mort) return;
    // A stable character who is hit loses its past successes and failures, then takes the new
    // failures from zero.
    if (j.stable) j = JetsContreLaMort{};  // hurt again, the character is dying anew
    // Failures are capped at the rules' count, so the shown tally never passes the death
    // threshold.
    j.echecs = std::min(regles.echecs_mort, j.echecs + combien);
    lignes.push_back(remplir(t::echec_a_terre, {c.nom, std::string{combien == 1 ? t::un_echec : t::deux_echecs},
                                                nombre(j.reussites), nombre(j.echecs)}));
    if (j.echecs >= regles.echecs_mort) {
        j.mort = true;
        lignes.push_back(remplir(t::mort, {c.nom}));
    }
}

void subir(Combattant &c, long long d, bool critique, const Regles &regles, std::vector<std::string> &lignes) {
    // Whether the combatant stood is taken before the damage, so only the fall from standing to 0
    // announces a fall; a combatant already down gets failures instead.
    const bool debout = !c.hors_combat();
    // Temporary hit points absorb first. Example: 5 temporary and 8 damage give absorbe = 5, so pv
    // drops by 3; pv never goes below 0.
    const long long absorbe = std::min(c.pv_temp, d);
    c.pv_temp -= absorbe;
    c.pv = std::max(0LL, c.pv - (d - absorbe));
    lignes.push_back(remplir(t::degats, {c.nom, nombre(d), absorbe > 0 ? remplir(t::absorbes, {nombre(absorbe)}) : "",
                                         nombre(c.pv), nombre(c.pv_max)}));
    if (debout && c.hors_combat()) {
        if (fait_des_jets(c, regles)) {
            c.jets = JetsContreLaMort{};
            lignes.push_back(remplir(t::tombe, {c.nom}));
        } else {
            lignes.push_back(remplir(t::hors_combat, {c.nom}));
        }
    } else if (!debout && c.jets && d - absorbe > 0) {
        echouer_contre_la_mort(c, critique ? 2 : 1, regles, lignes);
    }
    // The concentration difficulty is worked out from the whole damage d, absorbed part included,
    // and only for a concentrating combatant still standing; it is stored for the reminder that
    // tour_suivant gives and then clears.
    if (d > 0 && c.concentre() && regles.concentration && !c.hors_combat()) {
        const long long dd = regles.concentration->valeur(d);
        c.concentration_dd.push_back(dd);
        lignes.push_back(remplir(t::concentration, {c.nom, nombre(dd)}));
    }
}

// Hit points back above 0 end the rolls against death.
void relever(Combattant &c, long long avant, std::vector<std::string> &lignes) {
    // Healing from 0 or less back above 0 clears the rolls against death whatever their state.
    if (avant <= 0 && !c.hors_combat()) {
        c.jets.reset();
        lignes.push_back(remplir(t::revient, {c.nom}));
    }
}

// The next turn of the round: the first combatant, in the order of play,
// who can play and has not played this round.  So a combatant whose
// initiative changed during the round plays neither twice nor never: not
// yet played, it plays at its new place, or right after the current turn
// when that place has passed.
std::optional<std::size_t> prochain(const Scene &s) {
    // The scene is kept sorted by ordonner, so the vector's order is the order of play.
    for (std::size_t i = 0; i < s.combattants.size(); ++i)
        if (!s.combattants[i].a_joue && peut_jouer(s.combattants[i])) return i;
    return std::nullopt;
}

std::optional<std::size_t> index_de(const Scene &s, std::optional<int> numero) {
    // Maps a combatant number to its position; no number, or a number no longer in the scene,
    // gives none.
    if (!numero) return std::nullopt;
    for (std::size_t i = 0; i < s.combattants.size(); ++i)
        if (s.combattants[i].numero == *numero) return i;
    return std::nullopt;
}

// The turn passes to the next one; when everyone able has played, a new
// round begins (the first one too).  The caller has checked that someone
// can play.
void passer_la_main(Scene &s, const Regles &regles, std::vector<std::string> &lignes) {
    // Round 0 means the fight has not started: the first call opens round 1 directly instead of
    // looking for a next turn.
    auto la = s.round == 0 ? std::nullopt : prochain(s);
    if (!la) {
        ++s.round;
        // A new round clears every a_joue; since the caller checked that someone can play, the
        // second prochain finds someone and *la is safe.
        for (auto &x : s.combattants) x.a_joue = false;
        la = prochain(s);
    }
    Combattant &c = s.combattants[*la];
    c.a_joue = true;
    s.actif = c.numero;
    lignes.push_back(remplir(t::tour, {nombre(s.round), c.nom}));
    // With a start-of-turn countdown, counting happens before the conditions are marked as begun,
    // so a condition placed during this turn is not counted until its bearer's next turn.
    if (regles.decompte_etats == Decompte::debut_tour) decompter(c, lignes);
    for (auto &e : c.etats) e.entame = true;
}

// A combatant who arrives or comes back while a round goes on: its place
// passed already, it waits for the next round.
void placer_dans_le_round(Scene &s, int numero) {
    const auto ici = index_de(s, s.actif);
    const auto lui = index_de(s, numero);
    // An already played mark is kept; otherwise a combatant sorted before the active one waits.
    // Example: active at index 2, newcomer at index 0 waits for the next round, newcomer at index
    // 4 plays in this one. Before round 1, or with no active combatant, nothing changes.
    if (s.round > 0 && ici && lui) s.combattants[*lui].a_joue = s.combattants[*lui].a_joue || *lui < *ici;
}

// A changing effect: change is set so that executer records it, and the journal is the command's
// text followed by the lines, as "cmd : a ; b".
Effet fait(std::vector<std::string> lignes, const Commande &cmd) {
    Effet e;
    e.change = true;
    e.journal = cmd.texte;
    for (std::size_t i = 0; i < lignes.size(); ++i) e.journal += (i == 0 ? " : " : " ; ") + lignes[i];
    e.lignes = std::move(lignes);
    return e;
}

// A display only: change stays false, so nothing is recorded and undo does not see it.
Effet montre(std::vector<std::string> lignes) {
    Effet e;
    e.lignes = std::move(lignes);
    return e;
}

// The smallest and largest natural rolls of a die formula.
std::pair<long long, long long> bornes_de(const std::string &formule) {
    // des_stats also gives the mean and whether it is exact; only the bounds are used. On failure
    // the toolkit's message is converted by linux_acc into the local buffer.
    long long min = 0, max = 0;
    double moyenne = 0;
    int exacte = 0, position = 0;
    if (const int st = des_stats(formule.c_str(), &min, &moyenne, &max, &exacte, &position); st != TOOLKIT_DES_OK) {
        char message[256];
        throw ErreurCommande{
            remplir(textes::formule_fausse, {formule, std::to_string(position), linux_acc(des_message(st), message)})};
    }
    return {min, max};
}

// cj, cjN: a dying character's roll against death, by the table's rules.
Effet jet_contre_la_mort(Scene &s, const Commande &cmd, const Contexte &ctx) {
    // The checks run in this order, so the reason shown is the first that applies: rules, then
    // camp, then standing, then dead, then stable.
    Combattant &c = combattant(s, cmd.c);
    const Regles &r = ctx.regles;
    std::string_view pourquoi;
    if (!r.jets_contre_la_mort)
        pourquoi = t::sans_jets;
    else if (c.camp != "PJ")
        pourquoi = t::pas_pj;
    else if (!c.hors_combat() || !c.jets)
        pourquoi = t::debout;
    else if (c.jets->mort)
        pourquoi = t::est_mort;
    else if (c.jets->stable)
        pourquoi = t::est_stable;
    if (!pourquoi.empty()) throw ErreurCommande{remplir(t::pas_mourant, {c.nom, std::string{pourquoi}})};
    // The bounds are worked out before any roll; they check the typed value and decide the best
    // and worst rolls.
    const auto [min, max] = bornes_de(r.de_contre_la_mort);
    long long jet = 0;
    std::vector<std::string> lignes;
    if (cmd.valeur.empty()) {
        const Jet j = lancer_valeur(r.de_contre_la_mort);
        jet = j.total;
        // The toolkit's detail is shown only when it says more than the formula itself.
        if (j.detail != r.de_contre_la_mort) lignes.push_back(j.detail);
    } else {
        jet = std::stoll(cmd.valeur);
        // A physical roll outside the die's range is refused before the tally changes.
        if (jet < min || jet > max)
            throw ErreurCommande{remplir(t::jet_hors_de, {cmd.valeur, r.de_contre_la_mort, nombre(min), nombre(max)})};
    }
    JetsContreLaMort &j = *c.jets;
    // The best roll is tested first. Example with 1d20 and difficulty 10: 20 gets up, 1 is two
    // failures, 9 one failure, 10 a success.
    if (jet == max) {
        // The best roll: the character gets up with 1 hit point.
        c.pv = 1;
        c.jets.reset();
        lignes.push_back(remplir(t::sursaut, {c.nom, nombre(jet), c.nom}));
        return fait(std::move(lignes), cmd);
    }
    std::string_view issue = t::reussite;
    if (jet == min) {
        j.echecs += 2;
        issue = t::echec_double;
    } else if (jet >= r.difficulte_contre_la_mort) {
        ++j.reussites;
    } else {
        ++j.echecs;
        issue = t::echec;
    }
    // Both counts are capped at their thresholds before the line is written, so the shown tally
    // stays within them.
    j.echecs = std::min(j.echecs, r.echecs_mort);
    j.reussites = std::min(j.reussites, r.reussites_stable);
    lignes.push_back(
        remplir(t::jet_mort, {c.nom, nombre(jet), std::string{issue}, nombre(j.reussites), nombre(j.echecs)}));
    // Failures are tested before successes, so a roll that reaches both thresholds kills.
    if (j.echecs >= r.echecs_mort) {
        j.mort = true;
        lignes.push_back(remplir(t::mort, {c.nom}));
    } else if (j.reussites >= r.reussites_stable) {
        j.stable = true;
        lignes.push_back(remplir(t::stable, {c.nom}));
    }
    return fait(std::move(lignes), cmd);
}

// ci: everything about a combatant, on a few lines.
std::vector<std::string> fiche_de(const Combattant &c) {
    std::vector<std::string> l;
    // The initiative shows "-" until it is rolled; the temporary hit points and group parts appear
    // only when nonzero.
    l.push_back(remplir(t::fiche, {nombre(c.numero), c.nom, c.camp, nombre(c.pv), nombre(c.pv_max),
                                   c.pv_temp > 0 ? remplir(t::fiche_temp, {nombre(c.pv_temp)}) : "", nombre(c.defense),
                                   c.initiative ? nombre(*c.initiative) : "-",
                                   c.groupe != 0 ? remplir(t::fiche_groupe, {nombre(c.groupe)}) : ""}));
    std::string etats;
    // Conditions are joined with ", ", each with its remaining rounds in parentheses when it has a
    // duration; the line is left out when the combatant bears none.
    for (const auto &e : c.etats)
        etats += (etats.empty() ? "" : ", ") + e.nom + (e.rounds ? " (" + nombre(*e.rounds) + ")" : "");
    if (!etats.empty()) l.push_back(remplir(t::fiche_etats, {etats}));
    l.push_back(c.notes.empty() ? std::string{t::fiche_sans_notes} : remplir(t::fiche_notes, {c.notes}));
    return l;
}

}  // namespace

Jet lancer_valeur(const std::string &valeur) {
    Jet j;
    // A string of digits alone is a fixed value, taken without the toolkit; keeping at most its
    // first 12 digits keeps std::stoll from overflowing. An empty string goes on to the toolkit.
    if (!valeur.empty() && valeur.find_first_not_of("0123456789") == std::string::npos) {
        j.total = std::stoll(valeur.substr(0, 12));
        j.detail = valeur;
        return j;
    }
    // The buffers are static, shared by every call; converted holds the result after linux_acc,
    // sized at twice the result's buffer plus one.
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
        // Any other status throws, with the position the toolkit reported.
        char message[256];
        throw ErreurCommande{
            remplir(textes::formule_fausse, {valeur, std::to_string(position), linux_acc(des_message(s), message)})};
    }
    return j;
}

void ordonner(Scene &scene, const Regles &regles) {
    const bool croissant = regles.initiative == SensInitiative::croissante;
    const bool par_bonus = regles.departage == Departage::bonus;
    // std::stable_sort, with arrival as the last key, gives a fully determined order.
    std::stable_sort(scene.combattants.begin(), scene.combattants.end(), [&](const Combattant &a, const Combattant &b) {
        // Those without initiative yet come last, in their order of arrival.
        if (a.initiative.has_value() != b.initiative.has_value()) return a.initiative.has_value();
        if (a.initiative && *a.initiative != *b.initiative)
            return croissant ? *a.initiative < *b.initiative : *a.initiative > *b.initiative;
        // With the bonus tie-break, the combatants who have an initiative are compared on bonus,
        // then on the random tie roll; otherwise ties go by arrival.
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
    // Undo and redo are handled in executer against the transaction, so reaching them here is an
    // error.
    case Genre::retablir: throw ErreurCommande{"annuler et rétablir passent par la table"};

    case Genre::liste_personnages: {
        // The list is numbered from 1, the same k that rejoindre takes.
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
        // A group number is taken only when several join together; a lone arrival stays in group
        // 0, meaning none.
        const int groupe = cmd.x > 1 ? s.prochain_groupe++ : 0;
        for (const std::string &nom : noms_libres(s, p.nom, cmd.x)) {
            // Each member rolls its own hit points, kept between 1 and plafond.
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
            c.notes = p.notes;
            lignes.push_back(remplir(t::rejoint, {nom, nombre(c.numero), pv.detail}));
            s.combattants.push_back(std::move(c));
        }
        // The new combatants took the last cmd.x numbers, so placing those numbers after the sort
        // places exactly the new arrivals in the round.
        ordonner(s, ctx.regles);
        for (int n = s.prochain_numero - cmd.x; n < s.prochain_numero; ++n) placer_dans_le_round(s, n);
        return fait(std::move(lignes), cmd);
    }

    case Genre::initiative: {
        Combattant &c = combattant(s, cmd.c);
        const Jet j = lancer_valeur(cmd.valeur);
        // The value given is the initiative itself: no bonus is added here, unlike
        // jets_initiative. A fresh tie roll comes with it.
        c.initiative = std::clamp(j.total, -plafond, plafond);
        c.departage = tirer("1d1000000");
        lignes.push_back(remplir(t::initiative, {c.nom, j.detail}));
        // A group shares one initiative: its other members take it too.
        // Who has played this round stays so: the new place counts from
        // the next round, or from now for who has not played yet.
        for (auto &x : s.combattants)
            if (c.groupe != 0 && x.groupe == c.groupe && x.numero != c.numero) {
                // Group members take the same initiative and tie roll, so ordonner keeps them side
                // by side.
                x.initiative = c.initiative;
                x.departage = c.departage;
                lignes.push_back(remplir(t::groupe_init, {x.nom, nombre(*c.initiative)}));
            }
        ordonner(s, ctx.regles);
        return fait(std::move(lignes), cmd);
    }

    case Genre::jets_initiative: {
        if (s.combattants.empty()) throw ErreurCommande{std::string{t::personne_au_combat}};
        struct Tirage {
            long long initiative;
            long long departage;
        };
        // The first roll of each group is kept and given to its later members who have no
        // initiative yet; members that already have one are skipped.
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
            // The rules' initiative die plus the combatant's bonus, clamped to plafond.
            c.initiative = std::clamp(j.total + c.bonus, -plafond, plafond);
            c.departage = tirer("1d1000000");
            if (c.groupe != 0) groupes.push_back({c.groupe, {*c.initiative, c.departage}});
            lignes.push_back(remplir(t::jet_init, {c.nom, j.detail,
                                                   (c.bonus < 0 ? "- " : "+ ") +
                                                       nombre(c.bonus < 0 ? -static_cast<long long>(c.bonus) : c.bonus),
                                                   nombre(*c.initiative)}));
        }
        if (lignes.empty()) lignes.push_back(std::string{t::rien_a_lancer});
        // A copy taken before sorting: when nothing was rolled and the order did not move, the
        // command is only shown and leaves no undo entry.
        const std::vector<Combattant> avant = s.combattants;
        ordonner(s, ctx.regles);
        if (lignes.size() == 1 && lignes[0] == t::rien_a_lancer && avant == s.combattants)
            return montre(std::move(lignes));
        lignes.push_back(std::string{t::ordre});
        return fait(std::move(lignes), cmd);
    }

    case Genre::tour_suivant: {
        if (s.combattants.empty()) throw ErreurCommande{std::string{t::personne_au_combat}};
        if (std::none_of(s.combattants.begin(), s.combattants.end(), peut_jouer))
            throw ErreurCommande{std::string{t::personne_debout}};
        // With an end-of-turn countdown, the combatant whose turn ends counts down first.
        if (const auto ici = index_de(s, s.actif); ici && ctx.regles.decompte_etats == Decompte::fin_tour)
            decompter(s.combattants[*ici], lignes);
        std::vector<std::string> tour;
        passer_la_main(s, ctx.regles, tour);
        // The new turn's line comes first, then the conditions that ended, then the concentration
        // reminders.
        lignes.insert(lignes.begin(), tour.begin(), tour.end());
        for (auto &x : s.combattants) {
            // Every combatant's concentration difficulties from the ended turn are reminded once,
            // then cleared.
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
        // The detail is added only when it differs from what was typed, so a plain number is not
        // shown twice.
        if (j.detail != cmd.valeur) lignes.push_back(j.detail);
        subir(c, borne(j.total), false, ctx.regles, lignes);
        return fait(std::move(lignes), cmd);
    }

    case Genre::degats_attente: {
        const Jet j = lancer_valeur(cmd.valeur);
        // The damage being replaced is mentioned only when it had touched nobody.
        if (s.degats && s.degats->cibles.empty())
            lignes.push_back(remplir(t::remplace, {nombre(s.degats->valeur), s.degats->source}));
        // Damage rolled this way is never critical and starts with no targets.
        s.degats = DegatsEnAttente{borne(j.total), j.detail, false, {}};
        lignes.insert(lignes.begin(), remplir(t::attente, {j.detail}));
        return fait(std::move(lignes), cmd);
    }

    case Genre::appliquer_attente: {
        Combattant &c = combattant(s, cmd.c);
        if (!s.degats) throw ErreurCommande{std::string{t::pas_attente}};
        // One roll hits each combatant once.
        if (std::find(s.degats->cibles.begin(), s.degats->cibles.end(), c.numero) != s.degats->cibles.end())
            throw ErreurCommande{remplir(t::deja_touche, {c.nom, nombre(s.degats->valeur)})};
        // The crit flag of the pending damage reaches subir, so a downed character takes two
        // failures from a crit.
        subir(c, s.degats->valeur, s.degats->critique, ctx.regles, lignes);
        s.degats->cibles.push_back(c.numero);
        return fait(std::move(lignes), cmd);
    }

    case Genre::soins: {
        Combattant &c = combattant(s, cmd.c);
        const Jet j = lancer_valeur(cmd.valeur);
        if (j.detail != cmd.valeur) lignes.push_back(j.detail);
        const long long avant = c.pv;
        // Taken before the healing: the combatant is placed in the round only when the healing
        // makes it able to play.
        const bool jouait = peut_jouer(c);
        // borne turns a negative roll into 0 healing, and the result is capped at pv_max.
        c.pv = std::min(c.pv_max, c.pv + borne(j.total));
        lignes.push_back(remplir(t::soins, {c.nom, nombre(c.pv - avant), nombre(c.pv), nombre(c.pv_max)}));
        relever(c, avant, lignes);
        if (!jouait && peut_jouer(c)) placer_dans_le_round(s, c.numero);
        return fait(std::move(lignes), cmd);
    }

    case Genre::pv_temporaires: {
        Combattant &c = combattant(s, cmd.c);
        const Jet j = lancer_valeur(cmd.valeur);
        if (j.detail != cmd.valeur) lignes.push_back(j.detail);
        const long long v = borne(j.total);
        // Cumulative temporary hit points add up, capped at plafond; otherwise the larger value is
        // kept. Example: 5 held and 3 rolled give 8 by cumulation, else 5.
        c.pv_temp = ctx.regles.pv_temporaires == PvTemporaires::cumul ? std::min(plafond, c.pv_temp + v)
                                                                      : std::max(c.pv_temp, v);
        lignes.push_back(remplir(t::pv_temp, {c.nom, nombre(c.pv_temp)}));
        return fait(std::move(lignes), cmd);
    }

    case Genre::poser_etat: {
        Combattant &c = combattant(s, cmd.c);
        const EtatDefini &e = etat_defini(ctx, cmd.k);
        // Not begun: a new or replaced condition starts its countdown afresh; posing a condition
        // already borne replaces it by name.
        EtatPorte porte{e.nom, cmd.duree, e.concentration, false};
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
        // Taken before the erase, since c refers to the element that erase_if removes.
        const bool actif = s.actif == c.numero;
        std::erase_if(s.combattants, [&](const Combattant &x) { return x.numero == cmd.c; });
        if (actif) {
            // The turn passes to the next one, without counting the
            // leaver's conditions down; past the last, a new round.
            s.actif.reset();
            if (std::any_of(s.combattants.begin(), s.combattants.end(), peut_jouer))
                passer_la_main(s, ctx.regles, lignes);
        }
        return fait(std::move(lignes), cmd);
    }

    case Genre::hors_groupe: {
        Combattant &c = combattant(s, cmd.c);
        if (c.groupe == 0) throw ErreurCommande{remplir(t::sans_groupe, {c.nom})};
        // Leaving the group keeps the current initiative; only later rolls differ.
        c.groupe = 0;
        lignes.push_back(remplir(t::hors_groupe, {c.nom}));
        return fait(std::move(lignes), cmd);
    }

    case Genre::jet_mort: return jet_contre_la_mort(s, cmd, ctx);

    case Genre::fiche: return montre(fiche_de(combattant(s, cmd.c)));
    }
    // Reached only for a genre that the switch does not handle.
    throw ErreurCommande{"commande inconnue"};
}

Effet attente_d_attaque(Scene &s, std::optional<long long> degats, bool critique, const std::string &source) {
    Effet e;
    // A miss clears any pending damage; it changes the scene, and so is recorded, only when there
    // was pending damage to clear.
    if (!degats) {
        e.lignes.push_back(s.degats ? remplir(t::rate_efface, {nombre(s.degats->valeur), s.degats->source})
                                    : std::string{t::rate});
        if (s.degats) {
            e.change = true;
            e.journal = e.lignes.back();
        }
        s.degats.reset();
        return e;
    }
    e.change = true;
    e.journal = remplir(t::attente_attaque, {nombre(*degats), source});
    // An earlier roll that touched nobody is announced as replaced, and that line is appended to
    // the journal after the new damage.
    if (s.degats && s.degats->cibles.empty())
        e.lignes.push_back(remplir(t::remplace, {nombre(s.degats->valeur), s.degats->source}));
    s.degats = DegatsEnAttente{*degats, source, critique, {}};
    for (const auto &l : e.lignes) e.journal += " ; " + l;
    return e;
}

Effet executer(Transaction &transaction, const Commande &cmd, const Contexte &ctx) {
    if (cmd.genre == Genre::annuler) {
        const auto fait_avant = transaction.annuler();
        // The transaction gives the journal text of what it undid, or none when there is nothing
        // to undo.
        return montre({fait_avant ? remplir(t::annule, {*fait_avant}) : std::string{t::rien_a_annuler}});
    }
    if (cmd.genre == Genre::retablir) {
        const auto fait_avant = transaction.retablir();
        return montre({fait_avant ? remplir(t::retabli, {*fait_avant}) : std::string{t::rien_a_retablir}});
    }
    // The command works on a copy of the scene: when appliquer throws, the transaction is
    // untouched, and it records the copy only when the effect changes something.
    Scene s = transaction.scene();
    Effet e = appliquer(s, cmd, ctx);
    if (e.change) transaction.enregistrer(cmd.texte, e.journal, s);
    return e;
}

}  // namespace table
