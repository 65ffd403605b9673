// SPDX-License-Identifier: MIT
#include "table/regles/armes.hpp"

#include "table/fichiers/fichier_toml.hpp"
#include "table/socle/textes.hpp"

#include <algorithm>

namespace table {

namespace {

// The unit's messages, in one place.  "{}" stands for a value put in.
namespace msg {
constexpr std::string_view portee = "un texte ou un nombre est attendu";
constexpr std::string_view proprietes = "une liste de mots est attendue ([\"finesse\", \"légère\"])";
constexpr std::string_view nombre_trop_grand = "nombre trop grand";
}  // namespace msg

// The root may hold only the [[arme]] array. cles_arme lists every key a weapon table may hold,
// and verifier_cles checks each table against it.
constexpr std::string_view cles_racine[] = {"arme"};
constexpr std::string_view cles_arme[] = {"nom",      "type",   "degats",     "bonus", "degats_deux_mains",
                                          "critique", "portee", "proprietes", "notes"};
// The order matters: lire_une maps types[0] to type_arme::melee and any other accepted word to
// distance.
constexpr std::string_view types[] = {"mêlée", "distance"};

// Works out the normal and critical forms of a damage formula under the rules' critical damage. An
// Erreur from preparer_degats is passed to refuser at the key's node, so the message can point at
// the key's place in the file.
degats_arme degats_requis(const FichierToml &f, const toml::table &t, std::string_view cle, const std::string &formule,
                          const regles_attaque &regles) {
    try {
        return preparer_degats(formule, regles.degats_critiques);
    } catch (const Erreur &e) {
        f.refuser(*t.get(cle), cle, e.what());
    }
}

arme_prete lire_une(const FichierToml &f, const toml::table &t, int numero, const regles_attaque &regles,
                    const std::optional<de_attaque> &de) {
    // Keys outside cles_arme are checked before any value is read.
    f.verifier_cles(t, cles_arme);
    arme_prete p;
    arme &a = p.a;
    a.numero = numero;
    a.nom = *f.texte(t, "nom", true);
    f.texte(t, "type", true);
    // Any word that mot accepts other than types[0] becomes distance.
    a.type = *f.mot(t, "type", types) == types[0] ? type_arme::melee : type_arme::distance;
    a.degats = *f.entier_ou_formule(t, "degats", true);
    // The formula is prepared while the file is read. A damage form the rules refuse (negative,
    // too large, a repetition) is therefore reported here with the key, not later during an
    // attack.
    p.degats = degats_requis(f, t, "degats", a.degats, regles);
    a.bonus = static_cast<int>(*f.entier(t, "bonus", -bonus_max, bonus_max, true));
    if (auto deux = f.entier_ou_formule(t, "degats_deux_mains")) {
        a.degats_deux_mains = *deux;
        p.deux_mains = degats_requis(f, t, "degats_deux_mains", *deux, regles);
    }
    // From the die's second face (at its lowest every roll would crit) to
    // one past its highest (the weapon never crits).  An attack die of
    // another form is refused where attacks need it, not here.
    const long long bas = de ? de->min() + 1 : 2;
    // With a 1d20 attack die the accepted threshold runs from 2 to 21, and with 2d10 from 3 to 21.
    // If the rules' die cannot be read, the bounds are left wide.
    const long long haut = de ? de->max() + 1 : 1000000;
    if (auto c = f.entier(t, "critique", bas, haut)) a.critique = static_cast<int>(*c);
    if (const toml::node *n = t.get("portee")) {
        // An integer range is stored as its decimal text, so arme::portee is always text whichever
        // form the file used.
        if (n->is_integer())
            a.portee = std::to_string(n->as_integer()->get());
        else if (n->is_string())
            a.portee = f.texte(t, "portee");
        else
            f.refuser(*n, "portee", msg::portee);
    }
    if (const toml::node *n = t.get("proprietes")) {
        const toml::array *liste = n->as_array();
        if (liste == nullptr) f.refuser(*n, "proprietes", msg::proprietes);
        // Each word must be non-empty text. Words are kept in the order of the file.
        for (const toml::node &mot : *liste) {
            const auto v = mot.value<std::string>();
            if (!mot.is_string() || !v || v->empty()) f.refuser(mot, "proprietes", msg::proprietes);
            a.proprietes.push_back(*v);
        }
    }
    a.notes = f.texte(t, "notes");
    return p;
}

std::vector<arme_prete> lire(const FichierToml &f, const regles_attaque &regles) {
    const std::optional<de_attaque> de = lire_de_attaque(regles.de_attaque);
    f.verifier_cles(f.racine(), cles_racine);
    std::vector<arme_prete> armes;
    for (const toml::table *t : f.tables("arme"))
        armes.push_back(lire_une(f, *t, static_cast<int>(armes.size()) + 1, regles, de));
    return armes;
}

}  // namespace

std::string_view texte_type(type_arme t) { return t == type_arme::melee ? "mêlée" : "distance"; }

std::vector<arme_prete> lire_armes_texte(std::string_view texte, std::string_view nom, const regles_attaque &regles) {
    return lire(FichierToml{texte, std::filesystem::path{nom}}, regles);
}

std::vector<arme_prete> lire_armes(const std::filesystem::path &fichier, const regles_attaque &regles) {
    return lire(FichierToml{fichier}, regles);
}

evaluation evaluer(const arme_prete &a, std::optional<int> defense, const regles_attaque &regles) {
    evaluation e;
    e.numero = a.a.numero;
    e.moyenne_touche = a.degats.normal.moyenne;
    // The evaluation is exact only if the means of both the normal and the critical forms are
    // exact.
    e.exacte = a.degats.normal.exacte && a.degats.critique.exacte;
    // Without a defence only moyenne_touche is filled, and chance and moyenne stay empty.
    if (!defense) return e;
    const de_attaque de = de_des_regles(regles);
    // The weapon's own crit threshold takes precedence over the rules'. The roll is ranked plain,
    // with neither advantage nor disadvantage.
    const int seuil = a.a.critique.value_or(regles.critique);
    const chances c = chances_attaque(loi_naturelle{de, avantage::aucun}, a.a.bonus, *defense, seuil, de, regles);
    e.chance = c.toucher();
    e.moyenne = degats_moyens(c, a.degats.normal.moyenne, a.degats.critique.moyenne);
    return e;
}

std::vector<evaluation> classer_armes(std::span<const arme_prete> armes, type_arme type, std::optional<int> defense,
                                      const regles_attaque &regles) {
    std::vector<evaluation> out;
    for (const arme_prete &a : armes)
        if (a.a.type == type) out.push_back(evaluer(a, defense, regles));
    // Every evaluation in one call shares the same defence, so either all carry moyenne or none
    // does. stable_sort keeps equal values in the order they have in armes.
    std::stable_sort(out.begin(), out.end(), [](const evaluation &x, const evaluation &y) {
        const double vx = x.moyenne.value_or(x.moyenne_touche);
        const double vy = y.moyenne.value_or(y.moyenne_touche);
        return vx > vy;
    });
    return out;
}

std::span<const forme_saisie> grammaire_armes() {
    static constexpr forme_saisie formes[] = {
        {"k", "la fiche entière de l'arme k", "3"},
        {"m", "les armes de mêlée, la meilleure d'abord (dégâts moyens par attaque)", "m"},
        {"d", "les armes à distance, classées de même", "d"},
        {"aD", "la défense de l'adversaire est D (« a » seul l'oublie)", "a15"},
        {"sk", "l'arme k devient l'arme courante d'attaque (« s » seul : aucune)", "s3"},
        {"(vide)", "toutes les armes, avec leurs chances", ""},
    };
    return formes;
}

lecture_armes lire_commande_armes(std::string_view ligne) {
    lecture_armes out;
    // Records the error and returns the result so far. When called inside nombre, its return value
    // is ignored and only out.erreur matters.
    auto refus = [&](int position, std::string message) {
        out.erreur = erreur_saisie{position, std::move(message)};
        return out;
    };
    auto nombre = [&](std::size_t debut, std::optional<int> &v) -> bool {
        // Nothing after the letter leaves v empty: "a" alone forgets the defence, and "s" alone
        // clears the current weapon.
        if (debut >= ligne.size()) return true;
        long long n = 0;
        for (std::size_t i = debut; i < ligne.size(); ++i) {
            const char c = ligne[i];
            if (c < '0' || c > '9') {
                refus(static_cast<int>(i) + 1, caractere_inattendu(c));
                return false;
            }
            n = n * 10 + (c - '0');
            // The bound is checked after each digit, so n never grows far. The error points at the
            // number's first digit: "a12345678" is refused at position 2.
            if (n > 1000000) {
                refus(static_cast<int>(debut) + 1, std::string{msg::nombre_trop_grand});
                return false;
            }
        }
        v = static_cast<int>(n);
        return true;
    };
    saisie_armes s;
    if (ligne.empty()) {
        out.saisie = s;
        return out;
    }
    // OR-ing with 0x20 turns an ASCII capital into its lower case. Digits are tested on ligne[0]
    // itself, not on premier.
    const char premier = static_cast<char>(ligne[0] | 0x20);  // either case
    if (ligne[0] >= '0' && ligne[0] <= '9') {
        s.commande = commande_armes::fiche;
        // A line that starts with a digit must be digits only: "3" gives fiche with valeur 3, and
        // "3x" is refused at position 2.
        if (!nombre(0, s.valeur)) return out;
    } else if (premier == 'm' || premier == 'd') {
        s.commande = premier == 'm' ? commande_armes::melee : commande_armes::distance;
        // m and d take nothing after them: "mx" is refused at position 2.
        if (ligne.size() > 1) return refus(2, caractere_inattendu(ligne[1]));
    } else if (premier == 'a' || premier == 's') {
        s.commande = premier == 'a' ? commande_armes::defense : commande_armes::courante;
        // The number, if any, starts after the letter: "a15" gives defense with valeur 15.
        if (!nombre(1, s.valeur)) return out;
    } else {
        return refus(1, caractere_inattendu(ligne[0]));
    }
    out.saisie = s;
    return out;
}

}  // namespace table
