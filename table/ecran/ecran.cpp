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
// The texts tableau shows; each {} is filled by remplir from the list of values given with it, one
// value per {}, as mourant takes the successes and then the failures.
inline constexpr std::string_view titre = "Combat";
inline constexpr std::string_view pas_commence = "pas commencé";
inline constexpr std::string_view round = "round {}";
inline constexpr std::string_view au_tour = "au tour de {}";
inline constexpr std::string_view attente = "dégâts en attente : {}";
// These heads must stay aligned with the row built in tableau: the marker takes 1 column, the
// number 3 and a blank, the initiative 4 and two blanks, the name 22 and a blank, and so on.
// Changing a width on one side needs the same change on the other.
inline constexpr std::string_view entetes = "  N° Init  Nom                       PV/max Tmp Déf  États";
inline constexpr std::string_view personne = "  Personne au combat : A pour la liste, Ak pour faire entrer l'entrée k.";
inline constexpr std::string_view hors = "hors combat";
inline constexpr std::string_view mourant = "mourant ({} réussites, {} échecs)";
inline constexpr std::string_view stable = "stable";
inline constexpr std::string_view mort = "mort";
inline constexpr std::string_view plus_haut = "  ↑ {} de plus";
inline constexpr std::string_view plus_bas = "  ↓ {} de plus";
inline constexpr std::string_view rappel =
    "A liste Ak entre n init s suivant c-V dégâts c+V soins cmk état p annule q fin";
}  // namespace t

// The display width of code points, in a UTF-8 locale of our own so that
// the program's locale stays as the toolkit expects it.
locale_t utf8() {
    // The static is built once, on the first call. If neither UTF-8 locale exists, it stays null
    // and parcourir then counts each byte as one column.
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
    // uselocale changes only this thread's locale, which mbrtowc and wcwidth read. The previous
    // locale is put back after the loop, including when f stops the walk early.
    const locale_t avant = l != static_cast<locale_t>(nullptr) ? uselocale(l) : static_cast<locale_t>(nullptr);
    std::mbstate_t etat{};
    std::size_t i = 0;
    while (i < s.size()) {
        wchar_t w = 0;
        // With no UTF-8 locale, n is forced to the error value, so the text is walked byte by
        // byte.
        std::size_t n = l != static_cast<locale_t>(nullptr) ? mbrtowc(&w, s.data() + i, s.size() - i, &etat)
                                                            : static_cast<std::size_t>(-1);
        int largeur_car = 1;
        // -2 is a sequence cut off by the end of the text, such as the first byte of "é" alone; 0
        // is a zero byte. Both count as a single byte one column wide, and the shift state is
        // cleared so the next byte starts fresh.
        if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) || n == 0) {
            // A byte that is no character: one column, as a replacement.
            n = 1;
            etat = std::mbstate_t{};
        } else {
            // wcwidth gives 2 for wide characters, 0 for combining marks and -1 for unprintable
            // ones. Clamping -1 to 0 means control characters take no column.
            largeur_car = wcwidth(w);
            if (largeur_car < 0) largeur_car = 0;
        }
        // When f returns false, the walk ends and the remaining bytes are never visited; ajuster
        // and plier use this to stop at their width limit.
        if (!f(s.substr(i, n), largeur_car)) break;
        i += n;
    }
    if (avant != static_cast<locale_t>(nullptr)) uselocale(avant);
}

// Right-aligns by padding on the left, so droite("7", 3) gives "  7". A text already as wide or
// wider goes through ajuster, so the result is always exactly largeur_voulue columns.
std::string droite(std::string_view s, int largeur_voulue) {
    const int l = largeur(s);
    if (l >= largeur_voulue) return ajuster(s, largeur_voulue);
    return std::string(static_cast<std::size_t>(largeur_voulue - l), ' ') + std::string{s};
}

// What the conditions column says of a combatant, item by item: out of the
// fight (or dying, stable, dead), then each condition with its turns left.
std::vector<std::string> etats_de(const Combattant &c) {
    std::vector<std::string> r;
    // The rolls against death take precedence over hors_combat. Among them, mort is tested first,
    // then stable, and otherwise the counts are shown.
    if (c.jets)
        r.push_back(c.jets->mort ? std::string{t::mort}
                    : c.jets->stable
                        ? std::string{t::stable}
                        : remplir(t::mourant, {std::to_string(c.jets->reussites), std::to_string(c.jets->echecs)}));
    else if (c.hors_combat())
        r.push_back(std::string{t::hors});
    // A condition with a count shows as its name followed by " (2)" when 2 rounds are left; a
    // condition without a count shows its name alone.
    for (const auto &e : c.etats) r.push_back(e.rounds ? e.nom + " (" + std::to_string(*e.rounds) + ")" : e.nom);
    return r;
}

// The items in lines of that width, ", " between them, broken between
// items: every condition stays whole in sight (one wider than a line is
// folded where it must).
std::vector<std::string> en_lignes(const std::vector<std::string> &items, int place) {
    // The list starts with one empty line, so a combatant with no items still gets one line and
    // its row ends at the conditions column.
    std::vector<std::string> lignes{""};
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The comma is joined to every item except the last, so a separator is never left to begin
        // a line.
        const std::string morceau = items[i] + (i + 1 < items.size() ? "," : "");
        const int l = largeur(lignes.back());
        if (l > 0 && l + 1 + largeur(morceau) > place) lignes.emplace_back();
        if (!lignes.back().empty()) lignes.back() += ' ';
        // An item wider than place has already caused a break above whenever the line held
        // anything of width. Its first folded piece therefore starts a line, and the other pieces
        // each become lines of their own.
        if (largeur(morceau) > place) {
            auto plies = plier(morceau, place);
            lignes.back() += plies.front();
            for (std::size_t k = 1; k < plies.size(); ++k) lignes.push_back(std::move(plies[k]));
        } else {
            lignes.back() += morceau;
        }
    }
    return lignes;
}

// On one line, as combat has always written it: ", " between the items and
// ": " after each key (nlohmann/json writes scalars and escapes texts; its
// compact form has no spaces).
void ecrire_json(std::string &o, const nlohmann::ordered_json &v) {
    // ordered_json keeps keys in insertion order, so objects are written in the order json() sets
    // them; objects and arrays recurse.
    if (v.is_object()) {
        o += '{';
        bool premier = true;
        for (const auto &[cle, valeur] : v.items()) {
            if (!premier) o += ", ";
            premier = false;
            // The key is dumped as a JSON string to get its quotes and escapes.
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
        // dump(-1) is the compact form. ensure_ascii false keeps accents as UTF-8, and the replace
        // handler writes U+FFFD for invalid UTF-8 instead of throwing.
        o += v.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
}

template <class T>
nlohmann::ordered_json ou_null(const std::optional<T> &v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

}  // namespace

// Adds the width of every character, so "Éric" is 4 columns and a wide character counts 2.
int largeur(std::string_view s) {
    int total = 0;
    parcourir(s, [&](std::string_view, int l) {
        total += l;
        return true;
    });
    return total;
}

// When the text is too wide, only voulue - 1 columns are kept so that "…" fits in the last one.
// For example, "Combattant" (10 columns) at 6 becomes "Comba…". A wide character that would
// straddle the limit is dropped, and the column it leaves is filled with a blank. With voulue 0 or
// less the result is empty.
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
        // "…" is three bytes but counts as one column.
        ++pris;
    }
    r.append(static_cast<std::size_t>(std::max(0, voulue - pris)), ' ');
    return r;
}

// Words are split at single blanks, so two blanks in a row give an empty word and are kept as two
// blanks within a line.
std::vector<std::string> plier(std::string_view s, int largeur_ligne) {
    std::vector<std::string> lignes;
    std::string courante;
    int prise = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        // Without another blank, find returns npos, clamped to the end. i may then pass the size,
        // which ends the loop.
        const std::size_t fin = std::min(s.find(' ', i), s.size());
        std::string_view mot = s.substr(i, fin - i);
        i = fin + 1;
        int l = largeur(mot);
        // A word that does not fit after a blank moves to a new line; the current line is never
        // left empty by this.
        if (prise > 0 && prise + 1 + l > largeur_ligne) {
            lignes.push_back(std::move(courante));
            courante.clear();
            prise = 0;
        }
        // Each piece cut from an over-wide word fills a whole line; what is left carries on as the
        // word.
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
            // No byte fits when the first character alone is wider than the line, as with a
            // 2-column character and a width of 1. Stopping here keeps the loop from never ending,
            // and the word is then kept whole.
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
    // The result always has at least one line, an empty one for empty text; en_lignes depends on
    // this when it takes front().
    if (!courante.empty() || lignes.empty()) lignes.push_back(std::move(courante));
    return lignes;
}

std::string_view rappel_commandes() { return t::rappel; }

std::vector<std::string> tableau(const Scene &s, const OptionsEcran &o) {
    std::vector<std::string> lignes;
    // An actif whose number is no longer among the combatants gives null: no marker and no "au
    // tour de".
    const Combattant *actif = s.actif ? s.trouver(*s.actif) : nullptr;
    std::string titre = std::string{t::titre} + " · " +
                        (s.round == 0 ? std::string{t::pas_commence} : remplir(t::round, {std::to_string(s.round)}));
    if (actif != nullptr) titre += " · " + remplir(t::au_tour, {actif->nom});
    std::string droite_titre = s.degats ? remplir(t::attente, {std::to_string(s.degats->valeur)}) : "";
    // The space left for the title keeps the line to 79 columns, one short of colonnes_ecran. With
    // "dégâts en attente : 12", which is 22 columns, place is 80 - 1 - 22 - 1 = 56.
    const int place = colonnes_ecran - 1 - largeur(droite_titre) - (droite_titre.empty() ? 0 : 1);
    titre = ajuster(titre, place) + (droite_titre.empty() ? "" : " " + droite_titre);
    while (!titre.empty() && titre.back() == ' ') titre.pop_back();
    // The escape codes are added after the widths are measured, so they never take part in the
    // layout.
    lignes.push_back(o.couleurs ? "\x1b[1m" + titre + "\x1b[0m" : titre);
    if (s.combattants.empty()) {
        lignes.push_back(std::string{t::personne});
        return lignes;
    }
    lignes.push_back(std::string{t::entetes});

    // Each combatant's lines: the row, then its conditions that do not fit
    // under the conditions column.
    std::vector<std::vector<std::string>> rangs;
    for (const Combattant &c : s.combattants) {
        const bool est_actif = actif != nullptr && c.numero == actif->numero;
        std::string l = est_actif ? "▶" : " ";
        l += droite(std::to_string(c.numero), 3) + " ";
        l += droite(c.initiative ? std::to_string(*c.initiative) : "-", 4) + "  ";
        l += ajuster(c.nom, 22) + " ";
        l += droite(std::to_string(c.pv) + "/" + std::to_string(c.pv_max), 9) + " ";
        l += droite(c.pv_temp > 0 ? std::to_string(c.pv_temp) : "", 3) + " ";
        l += droite(std::to_string(c.defense), 3) + "  ";
        // Every field before the conditions has a fixed width: 1+3+1+4+2+22+1+9+1+3+1+3+2 gives
        // 53. That leaves place_etats 80 - 1 - 53 = 26 columns for the conditions.
        const int colonne_etats = largeur(l);
        const int place_etats = colonnes_ecran - 1 - colonne_etats;
        std::vector<std::string> lignes_c;
        const auto etats = en_lignes(etats_de(c), place_etats);
        for (std::size_t k = 0; k < etats.size(); ++k) {
            std::string x =
                k == 0 ? l + etats[k] : std::string(static_cast<std::size_t>(colonne_etats), ' ') + etats[k];
            while (!x.empty() && x.back() == ' ') x.pop_back();
            if (o.couleurs) {
                // Only one colour applies. Active (bold, reversed) wins over out of combat (dim),
                // which wins over the PJ camp (green); other camps are left uncoloured.
                if (est_actif)
                    x = "\x1b[1;7m" + x + "\x1b[0m";
                else if (c.hors_combat())
                    x = "\x1b[2m" + x + "\x1b[0m";
                else if (c.camp == "PJ")
                    x = "\x1b[32m" + x + "\x1b[0m";
            }
            lignes_c.push_back(std::move(x));
        }
        rangs.push_back(std::move(lignes_c));
    }

    std::size_t debut = 0;
    std::size_t fin = s.combattants.size();
    const auto hauteur = [&](std::size_t de, std::size_t a) {
        std::size_t h = 0;
        for (std::size_t i = de; i < a; ++i) h += rangs[i].size();
        return h;
    };
    // With lignes_combattants at 0, the room equals the full height, so no window is made.
    const std::size_t place_lignes =
        o.lignes_combattants > 0 ? static_cast<std::size_t>(o.lignes_combattants) : hauteur(0, fin);
    // The window needs at least 3 lines: two for the "more" markers and one for a row. Below that,
    // every row is shown.
    if (hauteur(0, fin) > place_lignes && place_lignes >= 3) {
        // A window on the fight that keeps the active combatant in view,
        // with a line above and below saying how many are hidden: the
        // active one first, then those around it while they fit.
        std::size_t ici = 0;
        for (std::size_t i = 0; i < s.combattants.size(); ++i)
            if (actif != nullptr && s.combattants[i].numero == actif->numero) ici = i;
        const std::size_t montres = place_lignes - 2;
        debut = ici;
        fin = ici + 1;
        // The window grows down and up in turn, and to the only side that still fits. With 10
        // one-line rows, room 6 (montres 4) and the active row at index 5, it grows to 5..6, then
        // 4..6, then 4..7. It then stops with "↑ 4" and "↓ 2". The active row's own lines are kept
        // even when they alone exceed montres.
        for (bool bas = true;; bas = !bas) {
            const bool peut_bas = fin < rangs.size() && hauteur(debut, fin + 1) <= montres;
            const bool peut_haut = debut > 0 && hauteur(debut - 1, fin) <= montres;
            if (!peut_bas && !peut_haut) break;
            if ((bas && peut_bas) || !peut_haut)
                ++fin;
            else
                --debut;
        }
    }
    // Both markers appear whenever anything is hidden, even if one of them says 0.
    if (debut > 0 || fin < s.combattants.size()) lignes.push_back(remplir(t::plus_haut, {std::to_string(debut)}));
    for (std::size_t i = debut; i < fin; ++i)
        for (auto &x : rangs[i]) lignes.push_back(std::move(x));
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
    // Without pending damage, the amount and source are null and the targets are an empty array.
    o["degats_en_attente"] = s.degats ? json(s.degats->valeur) : json(nullptr);
    o["degats_source"] = s.degats ? json(s.degats->source) : json(nullptr);
    o["degats_infliges_a"] = s.degats ? json(s.degats->cibles) : json::array();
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
                                   {"etats", std::move(etats)},
                                   {"notes", c.notes}});
        // jets_contre_la_mort is present only for a combatant with rolls, and comes after notes
        // because of the insertion order.
        if (c.jets)
            combattants.back()["jets_contre_la_mort"] = json{{"reussites", c.jets->reussites},
                                                             {"echecs", c.jets->echecs},
                                                             {"stable", c.jets->stable},
                                                             {"mort", c.jets->mort}};
    }
    o["combattants"] = std::move(combattants);
    std::string texte;
    // The text goes through ecrire_json rather than dump, for the ", " and ": " spacing.
    ecrire_json(texte, o);
    return texte;
}

}  // namespace table
