// SPDX-License-Identifier: MIT
#include "armes.hpp"

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace table {

namespace {

// The unit's messages, in one place.  "{}" stands for a value put in.
namespace msg {
// Each "{}" is filled in turn by remplir; this form takes the file, the line, the key and the
// message, and every fault raised through faute is written with it.
constexpr std::string_view ou = "{}, ligne {}, clé « {} » : {}";
// Used where no single key is at fault: a TOML syntax error, or a required key that is absent,
// placed at the line of the table that lacks it.
constexpr std::string_view ou_ligne = "{}, ligne {} : {}";
constexpr std::string_view ou_fichier = "{} : {}";
constexpr std::string_view illisible = "lecture impossible ({})";
constexpr std::string_view toml = "TOML incorrect : {}";
// Filled with liste_cles(), so the message always names exactly the keys that lire_une accepts.
constexpr std::string_view cle_inconnue = "clé inconnue (les clés : {})";
constexpr std::string_view racine_inconnue = "clé inconnue : le fichier ne tient que des tables [[arme]]";
constexpr std::string_view pas_tableau = "« arme » s'écrit en tables [[arme]]";
constexpr std::string_view manque = "l'arme n'a pas de clé « {} »";
constexpr std::string_view texte_attendu = "un texte entre guillemets est attendu";
constexpr std::string_view texte_vide = "le texte est vide";
constexpr std::string_view entier_attendu = "un nombre entier est attendu";
constexpr std::string_view type = "« mêlée » ou « distance » est attendu";
constexpr std::string_view formule_attendue = "une formule de dés (\"1d8+3\") ou un nombre entier est attendu";
constexpr std::string_view bonus = "le bonus va de -{} à {}";
constexpr std::string_view critique = "le seuil critique va de {} à {}";
constexpr std::string_view portee = "un texte ou un nombre est attendu";
constexpr std::string_view proprietes = "une liste de mots est attendue ([\"finesse\", \"légère\"])";
constexpr std::string_view nombre_trop_grand = "nombre trop grand";
}  // namespace msg

// The only keys a [[arme]] table may hold. lire_une refuses any other before it reads a value, and
// the first four are also required.
constexpr std::string_view cles_arme[] = {"nom",      "type",     "degats", "bonus", "degats_deux_mains",
                                          "critique", "portee", "proprietes", "notes"};

// Joins cles_arme with ", " in declaration order, giving "nom, type, degats, bonus, ..." for the
// unknown-key message.
std::string liste_cles() {
    std::string s;
    for (const auto k : cles_arme) {
        if (!s.empty()) s += ", ";
        s += k;
    }
    return s;
}

// The line where the node's region begins, as toml++ numbers it.
std::string ligne_de(const toml::source_region &r) { return std::to_string(r.begin.line); }

// A fault at a key of the file.
[[noreturn]] void faute(std::string_view fichier, const toml::source_region &r, std::string_view cle,
                        const std::string &message) {
    // Always throws. Callers rely on that: they go on to use the value only on the path where
    // faute was not called.
    throw erreur_donnees(remplir(msg::ou, {std::string{fichier}, ligne_de(r), std::string{cle}, message}));
}

// Accepts only a string node with non-empty text. A non-string and an empty string each end in a
// fault at the node's key, with different messages.
std::string texte_requis(const toml::node &n, std::string_view fichier, std::string_view cle) {
    const auto v = n.value<std::string>();
    if (!n.is_string() || !v) faute(fichier, n.source(), cle, std::string{msg::texte_attendu});
    if (v->empty()) faute(fichier, n.source(), cle, std::string{msg::texte_vide});
    return *v;
}

// Only a TOML integer passes; a float such as 3.0 is refused rather than truncated.
long long entier_requis(const toml::node &n, std::string_view fichier, std::string_view cle) {
    if (!n.is_integer()) faute(fichier, n.source(), cle, std::string{msg::entier_attendu});
    return n.as_integer()->get();
}

// A damage formula: a text in the dice notation, or an integer.
std::string formule_requise(const toml::node &n, std::string_view fichier, std::string_view cle) {
    // An integer becomes its decimal text, so degats = 5 and degats = "5" reach preparer_degats
    // the same way. Anything neither integer nor string gets the dice-formula message rather than
    // the plain-text one.
    if (n.is_integer()) return std::to_string(n.as_integer()->get());
    if (!n.is_string()) faute(fichier, n.source(), cle, std::string{msg::formule_attendue});
    return texte_requis(n, fichier, cle);
}

degats_arme degats_requis(const std::string &formule, const toml::node &n, std::string_view fichier,
                          std::string_view cle, const regles_attaque &regles) {
    // A fault found inside the formula is caught and thrown again through faute, which puts the
    // file, line and key in front of its text.
    try {
        return preparer_degats(formule, regles.degats_critiques);
    } catch (const erreur_donnees &e) {
        faute(fichier, n.source(), cle, e.what());
    }
}

arme_prete lire_une(const toml::table &t, int numero, std::string_view fichier, const regles_attaque &regles,
                    const de_attaque &de) {
    arme_prete p;
    arme &a = p.a;
    a.numero = numero;
    // Every key is checked before any value is read. A misspelt key such as "degat" is therefore
    // reported as unknown, not as the required "degats" being missing.
    for (const auto &[cle, valeur] : t) {
        const std::string_view k = cle.str();
        if (std::find(std::begin(cles_arme), std::end(cles_arme), k) == std::end(cles_arme))
            faute(fichier, cle.source(), k, remplir(msg::cle_inconnue, {liste_cles()}));
    }
    // An absent key has no node of its own, so the message gives the line of the table instead.
    for (const std::string_view requise : {"nom", "type", "degats", "bonus"})
        if (!t.contains(requise))
            throw erreur_donnees(remplir(msg::ou_ligne, {std::string{fichier}, ligne_de(t.source()),
                                                         remplir(msg::manque, {std::string{requise}})}));

    // These get calls cannot return null, because the four required keys were checked just above.
    a.nom = texte_requis(*t.get("nom"), fichier, "nom");
    {
        const toml::node &n = *t.get("type");
        // value<std::string> is empty for a non-string node. An empty value equals neither word,
        // so it lands on the type fault too.
        const auto v = n.value<std::string>();
        if (v == "mêlée") a.type = type_arme::melee;
        else if (v == "distance") a.type = type_arme::distance;
        else faute(fichier, n.source(), "type", std::string{msg::type});
    }
    {
        const toml::node &n = *t.get("degats");
        // The formula's text is kept in a.degats and its prepared form in p.degats, both read from
        // the same node.
        a.degats = formule_requise(n, fichier, "degats");
        p.degats = degats_requis(a.degats, n, fichier, "degats", regles);
    }
    {
        const toml::node &n = *t.get("bonus");
        const long long b = entier_requis(n, fichier, "bonus");
        // The range is checked on the long long before narrowing to int, so a huge TOML integer
        // cannot wrap into range.
        if (b < -bonus_max || b > bonus_max)
            faute(fichier, n.source(), "bonus", remplir(msg::bonus, {std::to_string(bonus_max), std::to_string(bonus_max)}));
        a.bonus = static_cast<int>(b);
    }
    if (const toml::node *n = t.get("degats_deux_mains")) {
        a.degats_deux_mains = formule_requise(*n, fichier, "degats_deux_mains");
        p.deux_mains = degats_requis(*a.degats_deux_mains, *n, fichier, "degats_deux_mains", regles);
    }
    if (const toml::node *n = t.get("critique")) {
        // From the die's second face: a threshold at its lowest would make
        // every roll a crit.  Above its highest, the weapon never crits.
        const long long c = entier_requis(*n, fichier, "critique");
        // For a die whose faces run 1 to 20, plus_haut is 21 and only 2 to 21 are accepted.
        const long long plus_haut = static_cast<long long>(de.max()) + 1;
        if (c <= de.min() || c > plus_haut)
            faute(fichier, n->source(), "critique",
                  remplir(msg::critique, {std::to_string(de.min() + 1), std::to_string(plus_haut)}));
        a.critique = static_cast<int>(c);
    }
    if (const toml::node *n = t.get("portee")) {
        // An integer range is kept as its decimal text, so portee always holds a string.
        if (n->is_integer()) a.portee = std::to_string(n->as_integer()->get());
        else if (n->is_string()) a.portee = texte_requis(*n, fichier, "portee");
        else faute(fichier, n->source(), "portee", std::string{msg::portee});
    }
    if (const toml::node *n = t.get("proprietes")) {
        const toml::array *liste = n->as_array();
        if (liste == nullptr) faute(fichier, n->source(), "proprietes", std::string{msg::proprietes});
        // Each element must be a non-empty string. An empty list leaves proprietes empty without a
        // fault.
        for (const toml::node &mot : *liste) {
            if (!mot.is_string()) faute(fichier, mot.source(), "proprietes", std::string{msg::proprietes});
            a.proprietes.push_back(texte_requis(mot, fichier, "proprietes"));
        }
    }
    if (const toml::node *n = t.get("notes")) {
        if (!n->is_string()) faute(fichier, n->source(), "notes", std::string{msg::texte_attendu});
        // Unlike the other texts, notes may be empty: only its type is checked. The value_or is
        // never reached with a non-string.
        a.notes = n->value<std::string>().value_or("");
    }
    return p;
}

}  // namespace

// Any value other than melee gives "distance".
std::string_view texte_type(type_arme t) { return t == type_arme::melee ? "mêlée" : "distance"; }

std::vector<arme_prete> lire_armes_texte(std::string_view texte, std::string_view nom, const regles_attaque &regles) {
    const std::string fichier{nom};
    // The die is built once from the rules and shared by every weapon's critique check.
    const de_attaque de = de_des_regles(regles);
    toml::table racine;
    try {
        // A syntax error becomes an erreur_donnees at the line toml++ reports, with the parser's
        // own description.
        racine = toml::parse(texte, fichier);
    } catch (const toml::parse_error &e) {
        throw erreur_donnees(remplir(msg::ou_ligne, {fichier, ligne_de(e.source()),
                                                     remplir(msg::toml, {std::string{e.description()}})}));
    }
    std::vector<arme_prete> armes;
    for (const auto &[cle, valeur] : racine) {
        // The root may hold only "arme". Any other top-level key or table is a fault named at that
        // key.
        if (cle.str() != "arme") faute(fichier, cle.source(), cle.str(), std::string{msg::racine_inconnue});
        const toml::array *liste = valeur.as_array();
        // The is_array_of_tables test guarantees that as_table is non-null for each element read
        // below.
        if (liste == nullptr || !liste->is_array_of_tables())
            faute(fichier, valeur.source(), "arme", std::string{msg::pas_tableau});
        for (const toml::node &n : *liste)
            armes.push_back(lire_une(*n.as_table(), static_cast<int>(armes.size()) + 1, fichier, regles, de));
    }
    return armes;
}

std::vector<arme_prete> lire_armes(const std::filesystem::path &fichier, const regles_attaque &regles) {
    // Opened in binary mode so the bytes reach the parser unchanged.
    std::ifstream in(fichier, std::ios::binary);
    std::ostringstream contenu;
    if (in) contenu << in.rdbuf();
    // A file that could not be opened or read is reported with its path and the system's error
    // text.
    if (!in || in.bad()) {
        throw erreur_donnees(remplir(msg::ou_fichier, {fichier.string(), remplir(msg::illisible, {std::strerror(errno)})}));
    }
    return lire_armes_texte(contenu.str(), fichier.string(), regles);
}

evaluation evaluer(const arme_prete &a, std::optional<int> defense, const regles_attaque &regles) {
    evaluation e;
    e.numero = a.a.numero;
    // The per-hit average needs no defense, so it is filled even when the return just below is
    // taken.
    e.moyenne_touche = a.degats.normal.moyenne;
    // The result is exact only when both the normal and the critical averages are.
    e.exacte = a.degats.normal.exacte && a.degats.critique.exacte;
    if (!defense) return e;
    const de_attaque de = de_des_regles(regles);
    // A weapon's own critique threshold takes precedence over the rules' threshold.
    const int seuil = a.a.critique.value_or(regles.critique);
    // The weapon is assessed on a single roll, with no advantage or disadvantage.
    const chances c = chances_attaque(loi_naturelle{de, avantage::aucun}, a.a.bonus, *defense, seuil, de, regles);
    e.chance = c.toucher();
    e.moyenne = degats_moyens(c, a.degats.normal.moyenne, a.degats.critique.moyenne);
    return e;
}

std::vector<evaluation> classer_armes(std::span<const arme_prete> armes, type_arme type, std::optional<int> defense,
                                      const regles_attaque &regles) {
    std::vector<evaluation> out;
    // Only weapons of the requested type are assessed; the others are skipped.
    for (const arme_prete &a : armes)
        if (a.a.type == type) out.push_back(evaluer(a, defense, regles));
    // The sort is descending. With a defense it ranks by expected damage, otherwise by the per-hit
    // average. Within one call either every entry has moyenne or none does, since they share the
    // same defense. stable_sort keeps equal values in file order.
    std::stable_sort(out.begin(), out.end(), [](const evaluation &x, const evaluation &y) {
        const double vx = x.moyenne.value_or(x.moyenne_touche);
        const double vy = y.moyenne.value_or(y.moyenne_touche);
        return vx > vy;
    });
    return out;
}

std::span<const forme_saisie> grammaire_armes() {
    // Static, so the span returned below stays valid after the call.
    static constexpr forme_saisie formes[] = {
        {"k", "la fiche entière de l'arme k", "3"},
        {"m", "les armes de mêlée, la meilleure d'abord : dégâts moyens par attaque contre la défense", "m"},
        {"d", "les armes à distance, classées de même", "d"},
        {"aD", "la défense de l'adversaire est D (« a » seul l'oublie)", "a15"},
        {"sk", "l'arme k devient l'arme courante, celle d'attaque (« s » seul : aucune)", "s3"},
        {"(vide)", "toutes les armes, avec leurs chances", ""},
    };
    return formes;
}

lecture_armes lire_commande_armes(std::string_view ligne) {
    lecture_armes out;
    // Records the error and returns a copy of out. Positions are 1-based within the line.
    auto refus = [&](int position, std::string message) {
        out.erreur = erreur_saisie{position, std::move(message)};
        return out;
    };
    // Reads digits from debut to the end of the line. With nothing there it succeeds and leaves v
    // unset, which is how "a" or "s" alone clears the value. Any non-digit is refused at its own
    // position.
    auto nombre = [&](std::size_t debut, std::optional<int> &v) -> bool {
        if (debut >= ligne.size()) return true;
        long long n = 0;
        for (std::size_t i = debut; i < ligne.size(); ++i) {
            const char c = ligne[i];
            if (c < '0' || c > '9') {
                refus(static_cast<int>(i) + 1, caractere_inattendu(c));
                return false;
            }
            n = n * 10 + (c - '0');
            // Stopping past 1000000 keeps n well inside int. For example, "a1234567" is refused at
            // position 2, where its number starts.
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
    // OR-ing with 0x20 lowers ASCII letters, so "M" and "m" are the same command. Digits are
    // tested on ligne[0] itself.
    const char premier = static_cast<char>(ligne[0] | 0x20);  // either case
    if (ligne[0] >= '0' && ligne[0] <= '9') {
        s.commande = commande_armes::fiche;
        // A leading digit makes the whole line the number: "3" gives fiche 3, and "3x" is refused
        // at position 2.
        if (!nombre(0, s.valeur)) return out;
    } else if (premier == 'm' || premier == 'd') {
        s.commande = premier == 'm' ? commande_armes::melee : commande_armes::distance;
        // m and d take nothing after them, so "mx" is refused at position 2.
        if (ligne.size() > 1) return refus(2, caractere_inattendu(ligne[1]));
    } else if (premier == 'a' || premier == 's') {
        s.commande = premier == 'a' ? commande_armes::defense : commande_armes::courante;
        // The number starts right after the letter: "a15" sets the defense to 15.
        if (!nombre(1, s.valeur)) return out;
    } else {
        return refus(1, caractere_inattendu(ligne[0]));
    }
    out.saisie = s;
    return out;
}

}  // namespace table
