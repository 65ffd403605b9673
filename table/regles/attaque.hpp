// SPDX-License-Identifier: MIT
// Attacks resolved by the table's own rules, and their exact odds.
//
// An attack rolls the rules' attack die (or takes the natural roll of a
// physical die), adds a bonus and compares the total with a defence.  The
// outcome follows the table's rules, in this order:
//   1. the lowest natural roll misses ("échec critique"), unless the rules
//      say otherwise;
//   2. a natural roll at or above the crit threshold (the weapon's own, else
//      the rules') hits and is critical;
//   3. the highest natural roll hits, unless the rules say otherwise;
//   4. otherwise the attack hits when the total reaches the defence.
// A crit's damage follows the rules' form: the dice rolled twice, the total
// doubled, or the dice's maximum added to a roll.
//
// The odds are exact: the law of the natural roll is worked out from the
// attack die (n dice of f faces, summed; two rolls for advantage or
// disadvantage), and the expected damage comes from the exact means of the
// damage formula and of its crit form, which the toolkit's dice statistics
// give.  Nothing here is simulated.
#pragma once

#include "table/regles/arme.hpp"
#include "table/socle/erreur.hpp"
#include "table/fichiers/regles.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace table {

// What the table's rules say about attacks.  A crit's damage
// (DegatsCritiques): des_doubles rolls the damage dice twice and the
// constants once, total_double doubles the whole damage, max_plus_jet adds
// the dice's maximum to an ordinary roll.
struct regles_attaque {
    std::string de_attaque = "1d20";
    int critique = 20;  // the natural roll from which an attack is critical
    DegatsCritiques degats_critiques = DegatsCritiques::des_doubles;
    bool plus_bas_rate = true;     // the lowest natural roll always misses
    bool plus_haut_touche = true;  // the highest natural roll always hits
};

// The attack rules of the table's rules file.
regles_attaque regles_d_attaque(const Regles &regles);

// The attack die: `nombre` dice of `faces` faces, summed.
struct de_attaque {
    int nombre = 1;
    int faces = 20;
    int min() const { return nombre; }
    int max() const { return nombre * faces; }
    std::string formule() const;  // "1d20"
};

// Reads "NdM", "dM" or "d%" (either case); none for any other formula.  The
// odds need a plain sum of like dice: at most 20 dice of at most 1000 faces.
std::optional<de_attaque> lire_de_attaque(std::string_view formule);

// The rules' attack die; throws Erreur when it is not of that form.
de_attaque de_des_regles(const regles_attaque &regles);

enum class avantage { aucun, avantage, desavantage };

// The exact law of the natural roll kept, as counts of the equally likely
// rolls (f^n faces for one roll, its square for two) over their total: the
// counts are whole numbers, exact in a double up to 2^53, so that a chance
// is one division, rounded once (11 rolls in 20 give 0.55, not a sum of
// twenty rounded twentieths).
class loi_naturelle {
public:
    loi_naturelle(de_attaque de, avantage av);
    int min() const { return min_; }
    int max() const { return min_ + static_cast<int>(compte_.size()) - 1; }
    double compte(int naturel) const;  // 0 outside min..max
    double total() const { return total_; }
    double p(int naturel) const { return compte(naturel) / total_; }

private:
    int min_;
    std::vector<double> compte_;  // compte_[k - min_]
    double total_ = 1;
};

enum class issue { echec_critique, rate, touche, critique };

// The words of an outcome: shown ("touché") and in JSON ("touche").
std::string_view texte_issue(issue i);
std::string_view cle_issue(issue i);

// The outcome of one natural roll against a defence, by the rules above.
issue classer(int naturel, int bonus, int defense, int seuil_critique, const de_attaque &de,
              const regles_attaque &regles);

// The chance of each outcome; they sum to 1.
struct chances {
    double echec_critique = 0;
    double rate = 0;
    double touche = 0;
    double critique = 0;
    // Hits, crits included (from the counts: one rounding).
    double toucher() const { return (compte_touche + compte_critique) / compte_total; }
    // The counts behind them, for means divided once.
    double compte_touche = 0;
    double compte_critique = 0;
    double compte_total = 1;
};
chances chances_attaque(const loi_naturelle &loi, int bonus, int defense, int seuil_critique, const de_attaque &de,
                        const regles_attaque &regles);

// A damage formula with what the odds need of it.
struct formule_degats {
    std::string texte;      // in the dice notation, as rolled
    long long facteur = 1;  // the roll's total is multiplied by this
    long long min = 0;
    long long max = 0;
    double moyenne = 0;  // of the total, factor included
    bool exacte = true;  // false when the toolkit had to estimate the mean
};

// A damage formula of a weapon and its crit form by the rules.
struct degats_arme {
    formule_degats normal;
    formule_degats critique;
};

// Checks a damage formula and works out its crit form.  Throws
// Erreur (message without file or key: the caller adds them) for a
// formula that the dice notation refuses, one with repetitions, or one that
// can give less than 0.
degats_arme preparer_degats(std::string_view formule, DegatsCritiques forme);

// The crit form of a formula in the dice notation (des_doubles: every term
// with dice once more; max_plus_jet: the maximum of every term with dice
// added); total_double keeps the formula (the factor doubles it).
std::string formule_critique(std::string_view formule, DegatsCritiques forme);

// Expected damage of one attack: a hit does `normal`, a crit `critique`.
double degats_moyens(const chances &c, double normal, double critique);

// ---------------------------------------------------------------------------
// The attack line: one line typed in the attack entry mode (digits, + - * /
// and A), or given on the command line.
//
//   ligne    := ""                                        the last attack again
//             | [foule] [avantage] jet "/" [defense] [degats]
//   foule    := nombre "*"                                x identical attacks
//   avantage := "A" | "-A"
//   jet      := [("+" | "-")] [nombre]                    bonus B; the die is rolled
//             | nombre ("+" | "-") [nombre]               natural roll R of a
//                                                         physical die, then B
//   defense  := nombre                                    absent: the table's
//   degats   := "*" [nombre] [("/" | "*") nombre]         rolled, or V by hand;
//                                                         halved, doubled
// A bonus left out is the current weapon's.  The current weapon takes part
// in a line that leaves its bonus out or rolls its damage ("*"): its bonus,
// crit threshold and damage; a line that gives both bonus and damage, or
// no damage, is resolved by the rules alone.
// ---------------------------------------------------------------------------

// One form of the grammar, for the usage text, the manual and the parser's
// hints: the form, what it means, an example that the parser accepts.
struct forme_saisie {
    std::string_view forme;
    std::string_view sens;
    std::string_view exemple;
};
std::span<const forme_saisie> grammaire_attaque();

enum class mode_degats { aucun, arme, main };

struct attaque_saisie {
    int nombre = 1;  // attacks of a mob
    avantage av = avantage::aucun;
    std::optional<int> naturel;  // a physical die's roll
    std::optional<int> bonus;    // none: the current weapon's
    std::optional<int> defense;  // none: the table's
    mode_degats degats = mode_degats::aucun;
    long long valeur = 0;  // damage rolled by hand (mode main)
    char operation = 0;    // 0, '/' or '*': the damage divided or multiplied
    int facteur = 1;
    bool operator==(const attaque_saisie &) const = default;
};

// A line refused: where (1-based position in the line, 0 for the whole
// line) and why, in French.
struct erreur_saisie {
    int position = 0;
    std::string message;
};

struct lecture_attaque {
    std::optional<attaque_saisie> attaque;  // none: an empty line
    std::optional<erreur_saisie> erreur;
};
lecture_attaque lire_attaque(std::string_view ligne);

// The message for a character that a line cannot hold where it stands.
std::string caractere_inattendu(char c);

// Limits of the line's numbers.
inline constexpr int foule_max = 1000;
inline constexpr int bonus_max = 1000;
inline constexpr int defense_max = 10000;
inline constexpr long long degats_main_max = 1000000;
inline constexpr int facteur_max = 100;
inline constexpr long long degats_formule_max = 1000000000000LL;  // a damage formula's largest roll

// ---------------------------------------------------------------------------
// Resolution.
// ---------------------------------------------------------------------------

// What an attack is resolved against.
struct contexte_attaque {
    regles_attaque regles;
    const arme *courante = nullptr;       // the current weapon, if any
    const degats_arme *degats = nullptr;  // its damage by the rules (with courante)
    std::optional<int> defense;           // the adversary's defence in the table's state
};

// An attack made ready against its context: every value known, nothing
// rolled yet.
struct attaque_prete {
    attaque_saisie saisie;
    de_attaque de;
    int bonus = 0;
    int defense = 0;
    int seuil_critique = 20;
    bool arme = false;  // the current weapon takes part (its bonus left out, or its damage rolled)
    chances ch;
    std::optional<double> moyenne;  // expected damage of the attack, when known
    bool moyenne_exacte = true;
};

struct preparation {
    std::optional<attaque_prete> attaque;
    std::optional<erreur_saisie> erreur;
};
// Refuses (in French) what the context cannot give: no weapon for "*" or
// for a bonus left out, no defence, a natural roll the die cannot show, a
// physical die for a mob.
preparation preparer(const attaque_saisie &saisie, const contexte_attaque &ctx);

// One attack rolled.
struct resultat_attaque {
    std::vector<int> des;  // the attack die's rolls (two with advantage)
    int jet = 0;           // the natural roll kept
    int total = 0;
    issue resultat = issue::rate;
    std::optional<long long> degats;
    std::string detail_degats;  // how the damage came, in UTF-8 ("1d8+3 : 6 + 3 = 9")
};

// Rolls one attack of a prepared line (a mob rolls it once per member) with
// the toolkit's generator; a physical roll draws nothing for the attack.
resultat_attaque resoudre(const attaque_prete &a, const contexte_attaque &ctx);

// Rolls a formula with the toolkit's generator: its total, and the line the
// toolkit shows for it, in UTF-8.
long long lancer_formule(const std::string &formule, std::string &ligne);

// A number as a French player reads it: a decimal comma, at most
// `decimales` decimals, trailing zeros dropped.
std::string nombre_francais(double x, int decimales = 2);
// A probability as a percentage: "55 %", "97,5 %".
std::string pourcentage(double p);

}  // namespace table
