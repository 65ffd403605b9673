// SPDX-License-Identifier: MIT
#include "table/regles/attaque.hpp"

#include "table/regles/arme.hpp"
#include "table/socle/textes.hpp"
#include "toolkit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

namespace table {

namespace {

// The unit's messages, in one place.  "{}" stands for a value put in.
namespace msg {
constexpr std::string_view nombre_attendu = "nombre attendu";
constexpr std::string_view nombre_trop_grand = "nombre trop grand";
constexpr std::string_view barre_attendue = "« / » attendu entre le bonus et la défense ({} par exemple)";
constexpr std::string_view caractere = "caractère inattendu « {} »";
constexpr std::string_view foule = "une foule compte de 1 à {} attaques";
constexpr std::string_view bonus = "le bonus va de -{} à {}";
constexpr std::string_view defense = "la défense va de 0 à {}";
constexpr std::string_view degats = "les dégâts tapés vont de 0 à {}";
constexpr std::string_view facteur = "les dégâts se divisent ou se multiplient par 1 à {}";
constexpr std::string_view sans_arme_degats =
    "aucune arme courante pour lancer ses dégâts : choisissez-en une dans armes (s1 par exemple) ou tapez les dégâts "
    "(*8)";
constexpr std::string_view sans_arme_bonus =
    "bonus manquant et aucune arme courante : tapez-le (5/15) ou choisissez une arme dans armes (s1)";
constexpr std::string_view sans_defense = "défense inconnue : tapez-la après « / » (5/15) ou fixez-la dans armes (a15)";
constexpr std::string_view naturel = "le dé d'attaque {} donne de {} à {}";
constexpr std::string_view physique_foule = "un dé physique ne vaut que pour une attaque : pas de foule avec R+B";
constexpr std::string_view de_regles =
    "de_attaque « {} » : les chances demandent une somme de dés semblables (1d20, 2d10, 3d6 ; 20 dés de 1000 faces au "
    "plus)";
constexpr std::string_view formule = "formule « {} » refusée en position {} : {}";
constexpr std::string_view repetition = "formule « {} » : une seule formule, sans répétition (x)";
constexpr std::string_view negatif = "formule « {} » : elle peut donner {}, des dégâts sont positifs ou nuls";
constexpr std::string_view trop_grand =
    "formule « {} » : elle peut donner {}, plus que les 1000000000000 de dégâts permis";
constexpr std::string_view critique_negative =
    "formule « {} » : sa forme critique {} peut donner {}, des dégâts sont positifs ou nuls";
constexpr std::string_view critique_refusee = "forme critique « {} » refusée : {}";
constexpr std::string_view issue_echec = "échec critique";
constexpr std::string_view issue_rate = "raté";
constexpr std::string_view issue_touche = "touché";
constexpr std::string_view issue_critique = "critique";
}  // namespace msg

std::string en_texte(long long n) { return std::to_string(n); }

// A Latin-1 text of the toolkit, in UTF-8.
std::string utf8(const char *latin1) {
    // The buffer leaves room for every byte to become two UTF-8 bytes, plus the terminator. The
    // string is then cut at the first NUL left in the buffer.
    std::string dst(std::char_traits<char>::length(latin1) * 2 + 1, '\0');
    linux_acc(latin1, dst.data());
    dst.resize(std::char_traits<char>::length(dst.c_str()));
    return dst;
}

std::string message_des(int statut) { return utf8(des_message(statut)); }

// One additive piece of a formula: its sign and its text.
struct morceau {
    char signe = '+';
    std::string texte;
    bool des = false;  // holds dice (else it is a constant)
};

bool operateur(char c) { return c == '+' || c == '-' || c == '*'; }

// The formula's additive pieces.  Blanks between two terms add them, blanks
// beside an operator are only space; the pieces are split at the "+" and
// "-" outside any parenthesis.
std::vector<morceau> morceaux(std::string_view f) {
    // First pass: blanks are removed, but a run of blanks between two terms becomes '+'. "1d8 3"
    // becomes "1d8+3", while "1d8 + 3" and " 1d8+3 " both become "1d8+3".
    std::string net;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] != ' ' && f[i] != '\t') {
            net += f[i];
            continue;
        }
        std::size_t j = i;
        while (j < f.size() && (f[j] == ' ' || f[j] == '\t')) ++j;
        const bool debut = net.empty();
        const bool fin = j == f.size();
        if (!debut && !fin && !operateur(net.back()) && !operateur(f[j])) net += '+';
        // i = j - 1 lets the loop's ++i land on the first character after the blanks.
        i = j - 1;
    }
    std::vector<morceau> out;
    morceau m;
    int profondeur = 0;
    for (const char c : net) {
        if (c == '(') ++profondeur;
        if (c == ')') --profondeur;
        // Second pass: a '+' or '-' at depth 0 after some text closes the current piece and starts
        // the next one with that sign. Signs inside parentheses stay in the piece's text.
        if (profondeur == 0 && (c == '+' || c == '-') && !m.texte.empty()) {
            out.push_back(m);
            m = morceau{c, {}, false};
            continue;
        }
        if (profondeur == 0 && (c == '+' || c == '-') && m.texte.empty()) {
            // Signs that come before any text combine: in "1d8--2" the second '-' turns the new
            // piece's '-' into '+', so 2 is added. A leading "-1d4" gives a piece signed '-'.
            m.signe = (m.signe == c) ? '+' : '-';
            continue;
        }
        m.texte += c;
        // A 'd' anywhere in the piece, even inside parentheses, marks it as holding dice.
        if (c == 'd' || c == 'D') m.des = true;
    }
    if (!m.texte.empty()) out.push_back(m);
    return out;
}

struct stats {
    long long min = 0;
    long long max = 0;
    double moyenne = 0;
    bool exacte = true;
};

// The toolkit's statistics of a formula; throws the toolkit's refusal.
stats statistiques(const std::string &f) {
    stats s;
    // exacte starts at 1, and des_stats reports through it whether the mean is exact. On refusal,
    // position says where in the formula the toolkit stopped.
    int exacte = 1;
    int position = 0;
    const int statut = des_stats(f.c_str(), &s.min, &s.moyenne, &s.max, &exacte, &position);
    if (statut != TOOLKIT_DES_OK) throw Erreur(remplir(msg::formule, {f, en_texte(position), message_des(statut)}));
    s.exacte = exacte != 0;
    return s;
}

}  // namespace

regles_attaque regles_d_attaque(const Regles &regles) {
    regles_attaque r;
    // Only the five fields that attacks use are copied from the full rules.
    r.de_attaque = regles.de_attaque;
    r.critique = regles.critique;
    r.degats_critiques = regles.degats_critiques;
    r.plus_bas_rate = regles.plus_bas_rate;
    r.plus_haut_touche = regles.plus_haut_touche;
    return r;
}

de_attaque de_des_regles(const regles_attaque &regles) {
    const auto de = lire_de_attaque(regles.de_attaque);
    // Throws if the rules' die is not a sum of like dice. lire_de_attaque gives the accepted
    // forms.
    if (!de) throw Erreur(remplir(msg::de_regles, {regles.de_attaque}));
    return *de;
}

std::string de_attaque::formule() const { return std::to_string(nombre) + "d" + std::to_string(faces); }

std::optional<de_attaque> lire_de_attaque(std::string_view f) {
    while (!f.empty() && f.front() == ' ') f.remove_prefix(1);
    while (!f.empty() && f.back() == ' ') f.remove_suffix(1);
    // The text is split at the first 'd' or 'D'. A text without one is not a die.
    const auto d = f.find_first_of("dD");
    if (d == std::string_view::npos) return std::nullopt;
    auto entier = [](std::string_view s, int defaut) -> std::optional<int> {
        if (s.empty()) return defaut;
        // At most 7 digits, so v cannot overflow an int. The range checks below then apply.
        if (s.size() > 7) return std::nullopt;
        int v = 0;
        for (const char c : s) {
            if (c < '0' || c > '9') return std::nullopt;
            v = v * 10 + (c - '0');
        }
        return v;
    };
    const auto n = entier(f.substr(0, d), 1);
    const std::string_view faces_texte = f.substr(d + 1);
    // "%" stands for 100 faces. Empty faces give -1, which fails the faces >= 2 check. For
    // example, " 3d6 " gives {3, 6}, "d%" gives {1, 100}, and "1d20+2" is refused because "20+2"
    // is not digits.
    const auto faces = faces_texte == "%" ? std::optional<int>{100} : entier(faces_texte, -1);
    if (!n || !faces || *n < 1 || *n > 20 || *faces < 2 || *faces > 1000) return std::nullopt;
    return de_attaque{*n, *faces};
}

loi_naturelle::loi_naturelle(de_attaque de, avantage av) : min_(de.min()) {
    // The sum of n dice, one die at a time: each step spreads every count
    // over the f faces, through a running sum so that a step costs the
    // length of the law, not that times f.
    std::vector<double> compte{1.0};
    // total ends as faces to the power nombre, the number of equally likely rolls.
    double total = 1;
    for (int i = 0; i < de.nombre; ++i) {
        // Each die widens the law by faces - 1 sums. Index k stands for the sum min_ + k.
        std::vector<double> suivante(compte.size() + static_cast<std::size_t>(de.faces) - 1, 0.0);
        double fenetre = 0;
        for (std::size_t k = 0; k < suivante.size(); ++k) {
            if (k < compte.size()) fenetre += compte[k];
            // The count that left the window is dropped, so fenetre is the sum of compte[k-faces+1
            // .. k]. Adding a second d6 to six counts of 1 gives 1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1.
            if (k >= static_cast<std::size_t>(de.faces)) fenetre -= compte[k - static_cast<std::size_t>(de.faces)];
            suivante[k] = fenetre;
        }
        compte = std::move(suivante);
        total *= de.faces;
    }
    if (av == avantage::aucun) {
        compte_ = std::move(compte);
        total_ = total;
        return;
    }
    // Two independent rolls: the higher is at most k in F(k)^2 pairs of
    // rolls, the lower at least k in S(k)^2 (F, S: counts at most, at least).
    compte_.assign(compte.size(), 0.0);
    double cumul = 0;  // F(k - 1)
    for (std::size_t k = 0; k < compte.size(); ++k) {
        const double avant = cumul;
        cumul += compte[k];
        if (av == avantage::avantage) {
            // With advantage on 1d20 this gives (k+1)² - k² = 2k+1, so a natural 20 (k = 19)
            // counts 39 of 400.
            compte_[k] = cumul * cumul - avant * avant;
        } else {
            const double s_k = total - avant;   // S(k)
            const double s_k1 = total - cumul;  // S(k + 1)
            // With disadvantage on 1d20 a natural 1 (k = 0) counts 20² - 19² = 39 of 400, the
            // mirror of advantage.
            compte_[k] = s_k * s_k - s_k1 * s_k1;
        }
    }
    // The law now counts pairs of rolls, so the total is squared.
    total_ = total * total;
}

double loi_naturelle::compte(int naturel) const {
    // Sums outside the die's range count 0, so callers may ask for any integer.
    if (naturel < min() || naturel > max()) return 0.0;
    return compte_[static_cast<std::size_t>(naturel - min_)];
}

std::string_view texte_issue(issue i) {
    switch (i) {
    case issue::echec_critique: return msg::issue_echec;
    case issue::rate: return msg::issue_rate;
    case issue::touche: return msg::issue_touche;
    case issue::critique: return msg::issue_critique;
    }
    return {};
}

std::string_view cle_issue(issue i) {
    switch (i) {
    case issue::echec_critique: return "echec_critique";
    case issue::rate: return "rate";
    case issue::touche: return "touche";
    case issue::critique: return "critique";
    }
    return {};
}

issue classer(int naturel, int bonus, int defense, int seuil_critique, const de_attaque &de,
              const regles_attaque &regles) {
    // The order of the tests sets which rule wins. The lowest roll fails even if it reaches the
    // crit threshold. A crit counts regardless of the defence and comes before the highest roll's
    // automatic hit. With 1d20, bonus 5 and defence 15, a 9 misses (14) and a 10 hits (15).
    if (regles.plus_bas_rate && naturel == de.min()) return issue::echec_critique;
    if (naturel >= seuil_critique) return issue::critique;
    if (regles.plus_haut_touche && naturel == de.max()) return issue::touche;
    return naturel + bonus >= defense ? issue::touche : issue::rate;
}

chances chances_attaque(const loi_naturelle &loi, int bonus, int defense, int seuil_critique, const de_attaque &de,
                        const regles_attaque &regles) {
    double compte[4] = {0, 0, 0, 0};
    // Each possible natural roll is classified once and weighted by its count. The counts are kept
    // in an array indexed by each issue's enumerator value.
    for (int k = loi.min(); k <= loi.max(); ++k)
        compte[static_cast<int>(classer(k, bonus, defense, seuil_critique, de, regles))] += loi.compte(k);
    chances c;
    // With 1d20 plain, bonus 5, defence 15, threshold 20 and both rules on: a 1 fails (1/20), 2 to
    // 9 miss (8/20), 10 to 19 hit (10/20), and a 20 crits (1/20).
    c.echec_critique = compte[static_cast<int>(issue::echec_critique)] / loi.total();
    c.rate = compte[static_cast<int>(issue::rate)] / loi.total();
    c.touche = compte[static_cast<int>(issue::touche)] / loi.total();
    c.critique = compte[static_cast<int>(issue::critique)] / loi.total();
    // The raw counts are kept too, so degats_moyens can weight the means and divide once.
    c.compte_touche = compte[static_cast<int>(issue::touche)];
    c.compte_critique = compte[static_cast<int>(issue::critique)];
    c.compte_total = loi.total();
    return c;
}

std::string formule_critique(std::string_view formule, DegatsCritiques forme) {
    std::string f{formule};
    // A doubled total keeps the formula as it is. The doubling comes from the factor of 2 set in
    // preparer_degats.
    if (forme == DegatsCritiques::total_double) return f;
    // Only the dice that add to the damage: a die taken off (10-1d4) is a
    // penalty, which a crit does not make worse.
    for (const morceau &m : morceaux(formule)) {
        if (!m.des || m.signe != '+') continue;
        // Doubled dice append each added dice piece once more: "1d8+3" becomes "1d8+3+1d8". Any
        // other form appends, through signe, the highest value that piece can give.
        if (forme == DegatsCritiques::des_doubles) {
            f += m.signe;
            f += m.texte;
        } else {
            f += signe(statistiques(m.texte).max);
        }
    }
    return f;
}

degats_arme preparer_degats(std::string_view formule, DegatsCritiques forme) {
    const std::string f{formule};
    // Repetition ('x') is refused, as msg::repetition says.
    if (f.find_first_of("xX") != std::string::npos) throw Erreur(remplir(msg::repetition, {f}));
    const stats n = statistiques(f);
    if (n.min < 0) throw Erreur(remplir(msg::negatif, {f, en_texte(n.min)}));
    // A crit doubled, a factor typed (*100) and a mob of 1000 stay far
    // within 64 bits.
    if (n.max > degats_formule_max) throw Erreur(remplir(msg::trop_grand, {f, en_texte(n.max)}));
    degats_arme d;
    d.normal = formule_degats{f, 1, n.min, n.max, n.moyenne, n.exacte};
    const std::string fc = formule_critique(f, forme);
    stats c;
    try {
        c = statistiques(fc);
    } catch (const Erreur &e) {
        throw Erreur(remplir(msg::critique_refusee, {fc, e.what()}));
    }
    // Dice that can show less than 0 (Fudge dice) rolled once more could
    // take a crit below 0.
    if (c.min < 0) throw Erreur(remplir(msg::critique_negative, {f, fc, en_texte(c.min)}));
    if (c.max > degats_formule_max) throw Erreur(remplir(msg::trop_grand, {fc, en_texte(c.max)}));
    // For a doubled total the critical formula is rolled as written and multiplied by 2. Its
    // bounds and mean are scaled here to match: "1d8+3" gives min 8, max 22 and mean 15.
    const long long facteur = forme == DegatsCritiques::total_double ? 2 : 1;
    d.critique = formule_degats{
        fc, facteur, c.min * facteur, c.max * facteur, c.moyenne * static_cast<double>(facteur), c.exacte};
    return d;
}

double degats_moyens(const chances &c, double normal, double critique) {
    // Misses and critical failures add 0 damage. With 10/20 hits at 7.5 and 1/20 crits at 15, the
    // result is (75 + 15) / 20 = 4.5.
    return (c.compte_touche * normal + c.compte_critique * critique) / c.compte_total;
}

// ---------------------------------------------------------------------------
// The attack line.
// ---------------------------------------------------------------------------

std::span<const forme_saisie> grammaire_attaque() {
    // lire_attaque quotes the first entry's exemple in its missing-slash message, so that entry
    // must remain the plain attack.
    static constexpr forme_saisie formes[] = {
        {"B/D", "bonus B (négatif : -2) contre la défense D ; le dé est lancé", "5/15"},
        {"R+B/D", "R : le jet d'un dé physique, rien n'est tiré (R-B/D aussi)", "14+5/15"},
        {"A…", "avantage : deux dés, le plus haut est gardé", "A5/15"},
        {"-A…", "désavantage : deux dés, le plus bas est gardé", "-A5/15"},
        {"…*", "touché : les dégâts de l'arme courante (critique : les règles)", "5/15*"},
        {"…*V", "touché : V dégâts lancés à la main", "5/15*9"},
        {"…*V/2, …*V*2", "dégâts divisés par 2 (arrondi en dessous), doublés ; */2 aussi", "5/15*9/2"},
        {"x*…", "x attaques identiques (une foule), une ligne chacune, un bilan", "6*5/15"},
        {"/D, B/", "sans B : bonus et critique de l'arme ; sans D : défense fixée", "/15*"},
        {"(vide)", "la dernière attaque, à nouveau", ""},
    };
    return formes;
}

namespace {

// Reads the line from left to right; positions are 1-based.
class curseur {
public:
    explicit curseur(std::string_view s) : s_(s) {}
    bool fini() const { return i_ >= s_.size(); }
    // '\0' is returned past the end, so tests of the character fail without a separate end check.
    char car() const { return fini() ? '\0' : s_[i_]; }
    char suivant() const { return i_ + 1 < s_.size() ? s_[i_ + 1] : '\0'; }
    void avancer() { ++i_; }
    bool prendre(char c) {
        if (car() != c) return false;
        ++i_;
        return true;
    }
    int position() const { return static_cast<int>(i_) + 1; }
    bool chiffre() const { return car() >= '0' && car() <= '9'; }

    // nombre := chiffre { chiffre }
    // A number past any limit of the line is refused here, where it stands.
    std::optional<long long> nombre(std::optional<erreur_saisie> &erreur) {
        if (!chiffre()) return std::nullopt;
        const int debut = position();
        long long v = 0;
        while (chiffre()) {
            // The value is tested before it grows. It stays at most 10 × 100000000000 + 9, far
            // within long long. On refusal the remaining digits are skipped, so the cursor stands
            // after the number.
            if (v > 100000000000LL) {
                erreur = erreur_saisie{debut, std::string{msg::nombre_trop_grand}};
                while (chiffre()) avancer();
                return std::nullopt;
            }
            v = v * 10 + (car() - '0');
            avancer();
        }
        return v;
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;
};

}  // namespace

std::string caractere_inattendu(char c) {
    std::string shown;
    // A control character is shown as \x followed by its code as std::to_string writes it, so a
    // tab shows as \x9.
    if (static_cast<unsigned char>(c) < 0x20)
        shown = "\\x" + std::to_string(static_cast<unsigned char>(c));
    else
        shown = std::string(1, c);
    return remplir(msg::caractere, {shown});
}

lecture_attaque lire_attaque(std::string_view ligne) {
    lecture_attaque out;
    // An empty line sets neither attaque nor erreur; the grammar reads that as repeating the last
    // attack.
    if (ligne.empty()) return out;
    attaque_saisie a;
    curseur c{ligne};
    std::optional<erreur_saisie> erreur;
    auto refus = [&](int position, std::string message) {
        out.erreur = erreur_saisie{position, std::move(message)};
        return out;
    };
    auto hors_borne = [](long long v, long long lo, long long hi) { return v < lo || v > hi; };

    // foule := nombre "*"   (a number followed by "*" can only be a mob)
    {
        // A look-ahead finds digits followed by '*'. Only then is the number a mob count, as in
        // "6*5/15". Otherwise the leading digits belong to the roll, as in "14+5/15".
        std::size_t j = 0;
        while (j < ligne.size() && ligne[j] >= '0' && ligne[j] <= '9') ++j;
        if (j > 0 && j < ligne.size() && ligne[j] == '*') {
            const int debut = c.position();
            const auto n = c.nombre(erreur);
            if (erreur) return refus(erreur->position, erreur->message);
            if (hors_borne(*n, 1, foule_max)) return refus(debut, remplir(msg::foule, {en_texte(foule_max)}));
            a.nombre = static_cast<int>(*n);
            c.prendre('*');
        }
    }
    // avantage := "A" | "-A"
    if (c.car() == 'A' || c.car() == 'a') {
        a.av = avantage::avantage;
        c.avancer();
    } else if (c.car() == '-' && (c.suivant() == 'A' || c.suivant() == 'a')) {
        a.av = avantage::desavantage;
        c.avancer();
        c.avancer();
    }
    // jet := [signe] [nombre] | nombre signe [nombre]
    {
        // The forms are: "5/15" gives bonus 5; "-2/15" gives bonus -2; "14+5/15" gives natural 14
        // with bonus 5; "14+/15" gives natural 14 with no bonus; "/15" gives no bonus.
        char signe = 0;
        if (c.car() == '+' || c.car() == '-') {
            signe = c.car();
            c.avancer();
        }
        int debut = c.position();
        auto n = c.nombre(erreur);
        if (erreur) return refus(erreur->position, erreur->message);
        if (signe == 0 && n && (c.car() == '+' || c.car() == '-')) {
            // A physical die: n is its natural roll, the bonus follows.
            a.naturel = static_cast<int>(std::min<long long>(*n, std::numeric_limits<int>::max()));
            if (*n > std::numeric_limits<int>::max()) return refus(debut, std::string{msg::nombre_trop_grand});
            signe = c.car();
            c.avancer();
            debut = c.position();
            n = c.nombre(erreur);
            if (erreur) return refus(erreur->position, erreur->message);
            // After a physical roll, '+' may stand alone and leave the bonus to the current
            // weapon, but "14-/15" is refused.
            if (!n && signe == '-') return refus(c.position(), std::string{msg::nombre_attendu});
        } else if (signe != 0 && !n) {
            return refus(c.position(), std::string{msg::nombre_attendu});
        }
        if (n) {
            // The digits are checked from 0 to bonus_max before the sign is applied, so the bonus
            // runs from -bonus_max to bonus_max.
            if (hors_borne(*n, 0, bonus_max))
                return refus(debut, remplir(msg::bonus, {en_texte(bonus_max), en_texte(bonus_max)}));
            a.bonus = static_cast<int>(signe == '-' ? -*n : *n);
        }
    }
    if (!c.prendre('/')) {
        // The example of the grammar's first form, the plain attack.
        const std::string attendu = remplir(msg::barre_attendue, {grammaire_attaque().front().exemple});
        // At the end of the line, or before '*', the missing '/' gets a message with an example.
        // Any other character is reported as unexpected.
        if (c.fini() || c.car() == '*') return refus(c.position(), attendu);
        return refus(c.position(), caractere_inattendu(c.car()));
    }
    // defense := nombre
    {
        const int debut = c.position();
        const auto d = c.nombre(erreur);
        if (erreur) return refus(erreur->position, erreur->message);
        // "5/" leaves the defence empty, to be taken from the context in preparer.
        if (d) {
            if (hors_borne(*d, 0, defense_max)) return refus(debut, remplir(msg::defense, {en_texte(defense_max)}));
            a.defense = static_cast<int>(*d);
        }
    }
    // degats := "*" [nombre] [("/" | "*") nombre]
    if (c.prendre('*')) {
        a.degats = mode_degats::arme;
        const int debut = c.position();
        const auto v = c.nombre(erreur);
        if (erreur) return refus(erreur->position, erreur->message);
        // "*" alone rolls the current weapon's damage. "*9" means 9 typed by hand.
        if (v) {
            if (hors_borne(*v, 0, degats_main_max))
                return refus(debut, remplir(msg::degats, {en_texte(degats_main_max)}));
            a.degats = mode_degats::main;
            a.valeur = *v;
        }
        if (c.car() == '/' || c.car() == '*') {
            a.operation = c.car();
            c.avancer();
            const int debut_facteur = c.position();
            const auto f = c.nombre(erreur);
            if (erreur) return refus(erreur->position, erreur->message);
            if (!f) return refus(c.position(), std::string{msg::nombre_attendu});
            if (hors_borne(*f, 1, facteur_max))
                return refus(debut_facteur, remplir(msg::facteur, {en_texte(facteur_max)}));
            a.facteur = static_cast<int>(*f);
        }
    }
    // Anything left over is refused at its position.
    if (!c.fini()) return refus(c.position(), caractere_inattendu(c.car()));
    out.attaque = a;
    return out;
}

// ---------------------------------------------------------------------------
// Resolution.
// ---------------------------------------------------------------------------

namespace {

// The damage after "/N" (rounded down, as tables do) or "*N".
long long ajuster(long long v, char operation, int facteur) {
    // Damages here are never negative, so integer division rounds down: 9/2 gives 4.
    if (operation == '/') return v / facteur;
    if (operation == '*') return v * facteur;
    return v;
}

}  // namespace

preparation preparer(const attaque_saisie &s, const contexte_attaque &ctx) {
    preparation out;
    auto refus = [&](std::string message) {
        // These errors carry position 0, since they come from the context rather than from a place
        // in the line.
        out.erreur = erreur_saisie{0, std::move(message)};
        return out;
    };
    const auto de = lire_de_attaque(ctx.regles.de_attaque);
    if (!de) return refus(remplir(msg::de_regles, {ctx.regles.de_attaque}));
    // Weapon damage needs both a current weapon and its prepared damage.
    if (s.degats == mode_degats::arme && (ctx.courante == nullptr || ctx.degats == nullptr))
        return refus(std::string{msg::sans_arme_degats});
    if (!s.bonus && ctx.courante == nullptr) return refus(std::string{msg::sans_arme_bonus});
    if (!s.defense && !ctx.defense) return refus(std::string{msg::sans_defense});
    // A physical die gives one roll, so it cannot serve a mob of several attacks.
    if (s.naturel && s.nombre > 1) return refus(std::string{msg::physique_foule});
    // The typed roll must be one the rules' die can show: with 2d10, from 2 to 20.
    if (s.naturel && (*s.naturel < de->min() || *s.naturel > de->max()))
        return refus(remplir(msg::naturel, {de->formule(), en_texte(de->min()), en_texte(de->max())}));

    attaque_prete a;
    a.saisie = s;
    a.de = *de;
    // The current weapon takes part when the line calls on it: its bonus
    // left out, or its damage rolled.  A line that says both its bonus and
    // its damage (a monster's, a spell's) is the rules' alone.
    a.arme = ctx.courante != nullptr && (!s.bonus || s.degats == mode_degats::arme);
    a.bonus = s.bonus ? *s.bonus : ctx.courante->bonus;
    a.defense = s.defense ? *s.defense : *ctx.defense;
    // The weapon's crit threshold applies only when the weapon takes part.
    a.seuil_critique = a.arme && ctx.courante->critique ? *ctx.courante->critique : ctx.regles.critique;
    a.ch = chances_attaque(loi_naturelle{*de, s.av}, a.bonus, a.defense, a.seuil_critique, *de, ctx.regles);
    if (s.degats == mode_degats::main) {
        // Typed damage is the same on a crit: "5/15*9/2" gives 4 for both.
        const auto v = static_cast<double>(ajuster(s.valeur, s.operation, s.facteur));
        a.moyenne = degats_moyens(a.ch, v, v);
    } else if (a.arme && ctx.degats != nullptr) {
        // The mean of a halved roll is not half the mean (each roll is
        // rounded down): then it is only near.
        double normal = ctx.degats->normal.moyenne;
        double critique = ctx.degats->critique.moyenne;
        if (s.degats == mode_degats::arme && s.operation == '*') {
            normal *= s.facteur;
            critique *= s.facteur;
        } else if (s.degats == mode_degats::arme && s.operation == '/') {
            normal /= s.facteur;
            critique /= s.facteur;
            a.moyenne_exacte = s.facteur == 1;
        }
        a.moyenne = degats_moyens(a.ch, normal, critique);
        a.moyenne_exacte = a.moyenne_exacte && ctx.degats->normal.exacte && ctx.degats->critique.exacte;
    }
    out.attaque = a;
    return out;
}

long long lancer_formule(const std::string &formule, std::string &ligne) {
    // When the toolkit reports TOOLKIT_DES_TAMPON, the total is still used and the detail falls
    // back to "formule = total".
    std::array<char, 16384> tampon{};
    long long total = 0;
    int position = 0;
    const int statut = des_lancer(formule.c_str(), tampon.data(), static_cast<int>(tampon.size()), &total, &position);
    if (statut != TOOLKIT_DES_OK && statut != TOOLKIT_DES_TAMPON)
        throw Erreur(remplir(msg::formule, {formule, en_texte(position), message_des(statut)}));
    ligne = statut == TOOLKIT_DES_OK ? utf8(tampon.data()) : formule + " = " + std::to_string(total);
    return total;
}

resultat_attaque resoudre(const attaque_prete &a, const contexte_attaque &ctx) {
    resultat_attaque r;
    const attaque_saisie &s = a.saisie;
    // A physical die is used as typed: one die, no roll and no advantage.
    if (s.naturel) {
        r.des.push_back(*s.naturel);
        r.jet = *s.naturel;
    } else {
        std::string ligne;
        const std::string f = a.de.formule();
        r.des.push_back(static_cast<int>(lancer_formule(f, ligne)));
        // A second die is rolled only with advantage or disadvantage. The higher or lower one is
        // kept, and both stay in r.des for display.
        if (s.av != avantage::aucun) r.des.push_back(static_cast<int>(lancer_formule(f, ligne)));
        r.jet = s.av == avantage::avantage      ? *std::max_element(r.des.begin(), r.des.end())
                : s.av == avantage::desavantage ? *std::min_element(r.des.begin(), r.des.end())
                                                : r.des.front();
    }
    // total is only shown. The outcome comes from classer, so the lowest-roll, crit and
    // highest-roll rules apply.
    r.total = r.jet + a.bonus;
    r.resultat = classer(r.jet, a.bonus, a.defense, a.seuil_critique, a.de, ctx.regles);
    const bool coup = r.resultat == issue::touche || r.resultat == issue::critique;
    if (!coup || s.degats == mode_degats::aucun) return r;

    long long brut = 0;
    if (s.degats == mode_degats::main) {
        brut = s.valeur;
        r.detail_degats = std::to_string(s.valeur);
    } else {
        // This relies on the same ctx that preparer checked: weapon mode is accepted there only
        // with ctx.degats set.
        const formule_degats &f = r.resultat == issue::critique ? ctx.degats->critique : ctx.degats->normal;
        std::string ligne;
        brut = lancer_formule(f.texte, ligne) * f.facteur;
        // A doubled total crit with a roll of 10 shows as "2 × (…)" and gives 20.
        r.detail_degats = f.facteur == 1 ? ligne : std::to_string(f.facteur) + " × (" + ligne + ")";
    }
    // The typed factor applies after the crit's factor: 20 with "/2" gives 10, and the detail ends
    // with "/ 2 = 10".
    const long long v = ajuster(brut, s.operation, s.facteur);
    if (s.operation != 0)
        r.detail_degats += std::string{" "} + (s.operation == '/' ? "/ " : "× ") + std::to_string(s.facteur) + " = " +
                           std::to_string(v);
    r.degats = v;
    return r;
}

std::string nombre_francais(double x, int decimales) {
    char t[64];
    std::snprintf(t, sizeof t, "%.*f", decimales, x);
    std::string s = t;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A small negative value printed as "-0.00" and trimmed to "-0" shows as "0".
    if (s == "-0") s = "0";
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

// 0.5525 gives "55,25 %".
std::string pourcentage(double p) { return nombre_francais(p * 100.0, 2) + " %"; }

}  // namespace table
