// SPDX-License-Identifier: MIT
#include "table/ecran/ecran.hpp"

#include "table/socle/textes.hpp"

#include <locale.h>
#include <wchar.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>

namespace table {

namespace {

namespace t {
inline constexpr std::string_view titre = "Combat";
inline constexpr std::string_view pas_commence = "pas commencé";
inline constexpr std::string_view round = "round {}";
inline constexpr std::string_view au_tour = "au tour de {}";
inline constexpr std::string_view attente = "dégâts en attente : {}";
inline constexpr std::string_view entetes = "  N° Init  Nom                       PV/max Tmp Déf  États";
inline constexpr std::string_view personne = "  Personne au combat : A pour la liste, Ak pour faire entrer l'entrée k.";
inline constexpr std::string_view hors = "hors combat";
inline constexpr std::string_view plus_haut = "  ↑ {} de plus";
inline constexpr std::string_view plus_bas = "  ↓ {} de plus";
inline constexpr std::string_view rappel =
    "A liste Ak entre n init s suivant c-V dégâts c+V soins cmk état p annule q fin";
}  // namespace t

// The display width of code points, in a UTF-8 locale of our own so that
// the program's locale stays as the toolkit expects it.
locale_t utf8() {
    static const locale_t l = [] {
        locale_t x = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (x == static_cast<locale_t>(nullptr))
            x = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(nullptr));
        return x;
    }();
    return l;
}

// Walks the text character by character: f(bytes, width).
template <class F>
void parcourir(std::string_view s, F &&f) {
    const locale_t l = utf8();
    const locale_t avant = l != static_cast<locale_t>(nullptr) ? uselocale(l) : static_cast<locale_t>(nullptr);
    std::mbstate_t etat{};
    std::size_t i = 0;
    while (i < s.size()) {
        wchar_t w = 0;
        std::size_t n = l != static_cast<locale_t>(nullptr) ? mbrtowc(&w, s.data() + i, s.size() - i, &etat)
                                                            : static_cast<std::size_t>(-1);
        int largeur_car = 1;
        if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) || n == 0) {
            // A byte that is no character: one column, as a replacement.
            n = 1;
            etat = std::mbstate_t{};
        } else {
            largeur_car = wcwidth(w);
            if (largeur_car < 0) largeur_car = 0;
        }
        if (!f(s.substr(i, n), largeur_car)) break;
        i += n;
    }
    if (avant != static_cast<locale_t>(nullptr)) uselocale(avant);
}

std::string droite(std::string_view s, int largeur_voulue) {
    const int l = largeur(s);
    if (l >= largeur_voulue) return ajuster(s, largeur_voulue);
    return std::string(static_cast<std::size_t>(largeur_voulue - l), ' ') + std::string{s};
}

std::string etats_de(const Combattant &c) {
    std::string r;
    if (c.hors_combat()) r = t::hors;
    for (const auto &e : c.etats) {
        if (!r.empty()) r += ", ";
        r += e.nom;
        if (e.rounds) r += " (" + std::to_string(*e.rounds) + ")";
    }
    return r;
}

// On one line, as combat has always written it: ", " between the items and
// ": " after each key (nlohmann/json writes scalars and escapes texts; its
// compact form has no spaces).
void ecrire_json(std::string &o, const nlohmann::ordered_json &v) {
    if (v.is_object()) {
        o += '{';
        bool premier = true;
        for (const auto &[cle, valeur] : v.items()) {
            if (!premier) o += ", ";
            premier = false;
            o += nlohmann::ordered_json(cle).dump();
            o += ": ";
            ecrire_json(o, valeur);
        }
        o += '}';
    } else if (v.is_array()) {
        o += '[';
        bool premier = true;
        for (const auto &valeur : v) {
            if (!premier) o += ", ";
            premier = false;
            ecrire_json(o, valeur);
        }
        o += ']';
    } else {
        o += v.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
}

template <class T>
nlohmann::ordered_json ou_null(const std::optional<T> &v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

}  // namespace

int largeur(std::string_view s) {
    int total = 0;
    parcourir(s, [&](std::string_view, int l) {
        total += l;
        return true;
    });
    return total;
}

std::string ajuster(std::string_view s, int voulue) {
    std::string r;
    int pris = 0;
    const bool coupe = largeur(s) > voulue;
    const int place = coupe ? voulue - 1 : voulue;
    parcourir(s, [&](std::string_view car, int l) {
        if (pris + l > place) return false;
        r += car;
        pris += l;
        return true;
    });
    if (coupe && voulue > 0) {
        r += "…";
        ++pris;
    }
    r.append(static_cast<std::size_t>(std::max(0, voulue - pris)), ' ');
    return r;
}

std::vector<std::string> plier(std::string_view s, int largeur_ligne) {
    std::vector<std::string> lignes;
    std::string courante;
    int prise = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t fin = std::min(s.find(' ', i), s.size());
        std::string_view mot = s.substr(i, fin - i);
        i = fin + 1;
        int l = largeur(mot);
        if (prise > 0 && prise + 1 + l > largeur_ligne) {
            lignes.push_back(std::move(courante));
            courante.clear();
            prise = 0;
        }
        while (l > largeur_ligne) {
            // A word wider than a line: as much as fits, then the rest.
            std::string morceau;
            int pris = 0;
            std::size_t octets = 0;
            parcourir(mot, [&](std::string_view car, int lc) {
                if (pris + lc > largeur_ligne) return false;
                morceau += car;
                pris += lc;
                octets += car.size();
                return true;
            });
            if (octets == 0) break;
            lignes.push_back(std::move(morceau));
            mot.remove_prefix(octets);
            l = largeur(mot);
        }
        if (prise > 0) {
            courante += ' ';
            ++prise;
        }
        courante += mot;
        prise += l;
    }
    if (!courante.empty() || lignes.empty()) lignes.push_back(std::move(courante));
    return lignes;
}

std::string_view rappel_commandes() { return t::rappel; }

std::vector<std::string> tableau(const Scene &s, const OptionsEcran &o) {
    std::vector<std::string> lignes;
    const Combattant *actif = s.actif ? s.trouver(*s.actif) : nullptr;
    std::string titre = std::string{t::titre} + " · " +
                        (s.round == 0 ? std::string{t::pas_commence} : remplir(t::round, {std::to_string(s.round)}));
    if (actif != nullptr) titre += " · " + remplir(t::au_tour, {actif->nom});
    std::string droite_titre = s.degats ? remplir(t::attente, {std::to_string(s.degats->valeur)}) : "";
    const int place = colonnes_ecran - 1 - largeur(droite_titre) - (droite_titre.empty() ? 0 : 1);
    titre = ajuster(titre, place) + (droite_titre.empty() ? "" : " " + droite_titre);
    while (!titre.empty() && titre.back() == ' ') titre.pop_back();
    lignes.push_back(o.couleurs ? "\x1b[1m" + titre + "\x1b[0m" : titre);
    if (s.combattants.empty()) {
        lignes.push_back(std::string{t::personne});
        return lignes;
    }
    lignes.push_back(std::string{t::entetes});

    std::size_t debut = 0;
    std::size_t fin = s.combattants.size();
    const std::size_t place_lignes = o.lignes_combattants > 0 ? static_cast<std::size_t>(o.lignes_combattants) : fin;
    if (fin > place_lignes && place_lignes >= 3) {
        // A window on the fight that keeps the active combatant in view,
        // with a line above and below saying how many are hidden.
        std::size_t ici = 0;
        for (std::size_t i = 0; i < s.combattants.size(); ++i)
            if (actif != nullptr && s.combattants[i].numero == actif->numero) ici = i;
        const std::size_t montres = place_lignes - 2;
        debut = ici > montres / 2 ? ici - montres / 2 : 0;
        debut = std::min(debut, s.combattants.size() - montres);
        fin = debut + montres;
    }
    if (debut > 0 || fin < s.combattants.size()) lignes.push_back(remplir(t::plus_haut, {std::to_string(debut)}));
    for (std::size_t i = debut; i < fin; ++i) {
        const Combattant &c = s.combattants[i];
        const bool est_actif = actif != nullptr && c.numero == actif->numero;
        std::string l = est_actif ? "▶" : " ";
        l += droite(std::to_string(c.numero), 3) + " ";
        l += droite(c.initiative ? std::to_string(*c.initiative) : "-", 4) + "  ";
        l += ajuster(c.nom, 22) + " ";
        l += droite(std::to_string(c.pv) + "/" + std::to_string(c.pv_max), 9) + " ";
        l += droite(c.pv_temp > 0 ? std::to_string(c.pv_temp) : "", 3) + " ";
        l += droite(std::to_string(c.defense), 3) + "  ";
        const int reste = colonnes_ecran - 1 - largeur(l);
        l += ajuster(etats_de(c), reste);
        while (!l.empty() && l.back() == ' ') l.pop_back();
        if (o.couleurs) {
            if (est_actif)
                l = "\x1b[1;7m" + l + "\x1b[0m";
            else if (c.hors_combat())
                l = "\x1b[2m" + l + "\x1b[0m";
            else if (c.camp == "PJ")
                l = "\x1b[32m" + l + "\x1b[0m";
        }
        lignes.push_back(std::move(l));
    }
    if (debut > 0 || fin < s.combattants.size())
        lignes.push_back(remplir(t::plus_bas, {std::to_string(s.combattants.size() - fin)}));
    return lignes;
}

std::string json(const Scene &s) {
    using json = nlohmann::ordered_json;
    json o;
    // The shape's version (share/tirandelle/schemas/combat.schema.json).
    o["version"] = 1;
    o["round"] = s.round;
    o["actif"] = ou_null(s.actif);
    o["degats_en_attente"] = s.degats ? json(s.degats->valeur) : json(nullptr);
    o["degats_source"] = s.degats ? json(s.degats->source) : json(nullptr);
    o["defense_adverse"] = ou_null(s.defense_adverse);
    o["arme"] = ou_null(s.arme);
    json combattants = json::array();
    for (const auto &c : s.combattants) {
        json etats = json::array();
        for (const auto &e : c.etats) etats.push_back(json{{"nom", e.nom}, {"rounds", ou_null(e.rounds)}});
        combattants.push_back(json{{"numero", c.numero},
                                   {"nom", c.nom},
                                   {"camp", c.camp},
                                   {"initiative", ou_null(c.initiative)},
                                   {"pv", c.pv},
                                   {"pv_max", c.pv_max},
                                   {"pv_temp", c.pv_temp},
                                   {"defense", c.defense},
                                   {"hors_combat", c.hors_combat()},
                                   {"etats", std::move(etats)}});
    }
    o["combattants"] = std::move(combattants);
    std::string texte;
    ecrire_json(texte, o);
    return texte;
}

}  // namespace table
