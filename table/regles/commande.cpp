// SPDX-License-Identifier: MIT
#include "table/regles/commande.hpp"

#include "table/socle/erreur.hpp"
#include "table/socle/textes.hpp"

#include "toolkit.h"

#include <charconv>

namespace table {

namespace {

namespace t {
// Each {} slot in these messages is filled by the arguments passed to remplir, in the order given
// where the message is thrown.
inline constexpr std::string_view vide = "commande vide";
inline constexpr std::string_view inconnue =
    "« {} » n'est pas une commande (A, Ak, xAk, cnV, n, s, c-V, c+V, c++V, -V, c-, m, cmk, cmk+D, cm-k, cr, cg, "
    "cj, cjN, ci, p, P)";
inline constexpr std::string_view trop_grand = "le nombre {} est trop grand ({} au plus)";
inline constexpr std::string_view zero = "le nombre 0 ne désigne rien : les numéros commencent à 1";
inline constexpr std::string_view groupe = "un groupe compte de 1 à {} combattants";
inline constexpr std::string_view valeur_attendue = "« {} » : un nombre ou une formule de dés est attendu après {}";
inline constexpr std::string_view valeur_negative =
    "« {} » : après {}, des dégâts, des soins ou des PV temporaires ne se comptent pas en négatif";
inline constexpr std::string_view formule = "« {} » : formule « {} » refusée en position {} : {}";
// The 254 here must match the limit tested at the top of lire_commande.
inline constexpr std::string_view long_texte = "commande trop longue (254 caractères au plus)";
}  // namespace t

// The command being read, without its blanks.
class Lecture {
public:
    // Holds the text and a cursor i_ that only moves forward; a method that does not match leaves
    // i_ where it was.
    explicit Lecture(std::string texte) : s_{std::move(texte)} {}

    bool fin() const { return i_ >= s_.size(); }
    // Returns '\0' at the end, so callers can compare with a letter without first testing fin().
    char voir() const { return fin() ? '\0' : s_[i_]; }
    bool prendre(char c) {
        if (voir() != c) return false;
        ++i_;
        return true;
    }
    // A number at this point, if any.
    std::optional<int> nombre() {
        // Reads the longest run of digits: on "12A" it returns 12 and leaves the cursor on 'A'. It
        // returns nullopt when no digit is there, and throws when the run is above nombre_max or
        // too long for long long.
        const std::size_t debut = i_;
        while (!fin() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
        if (debut == i_) return std::nullopt;
        long long v = 0;
        const auto r = std::from_chars(s_.data() + debut, s_.data() + i_, v);
        if (r.ec != std::errc{} || v > nombre_max)
            throw ErreurCommande{remplir(t::trop_grand, {s_.substr(debut, i_ - debut), std::to_string(nombre_max)})};
        return static_cast<int>(v);
    }
    // An explicit 0 throws, so a returned 0 always means that no number was written; callers test
    // k == 0 for that.
    int numero() {
        const auto n = nombre();
        if (n && *n == 0) throw ErreurCommande{std::string{t::zero}};
        return n.value_or(0);
    }
    // Takes everything left and moves to the end, so fin() is true afterwards.
    std::string reste() {
        std::string r = s_.substr(i_);
        i_ = s_.size();
        return r;
    }
    [[noreturn]] void refuser() const { throw ErreurCommande{remplir(t::inconnue, {s_})}; }
    const std::string &texte() const { return s_; }

private:
    std::string s_;
    std::size_t i_ = 0;
};

// V: a whole number, or a formula of lancer's notation.
std::string valeur(Lecture &l, std::string_view apres) {
    // The value takes the rest of the command, so nothing may follow it. apres is the command's
    // own sign: it appears in the messages, and "n" alone may be negative.
    std::string v = l.reste();
    if (v.empty()) throw ErreurCommande{remplir(t::valeur_attendue, {l.texte(), apres})};
    // The notation takes a minus in front ("-3"), but damage, healing and
    // temporary hit points have no negative form: "--3" or "1+-2" is a slip
    // of the finger, never a roll.  An initiative may be below zero.
    if (v.front() == '-' && apres != "n") throw ErreurCommande{remplir(t::valeur_negative, {l.texte(), apres})};
    // A value made only of digits is parsed and written back, so "007" becomes "7". Anything else,
    // including one with a leading minus under "n", goes to the dice check.
    if (v.find_first_not_of("0123456789") == std::string::npos) {
        long long n = 0;
        const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
        if (r.ec != std::errc{} || n > nombre_max)
            throw ErreurCommande{remplir(t::trop_grand, {v, std::to_string(nombre_max)})};
        return std::to_string(n);
    }
    int position = 0;
    // des_verifier reports a status and the position where the formula fails; any status other
    // than TOOLKIT_DES_OK refuses the command. An accepted formula is returned as typed.
    if (const int s = des_verifier(v.c_str(), &position); s != TOOLKIT_DES_OK) {
        char message[256];
        throw ErreurCommande{
            remplir(t::formule, {l.texte(), v, std::to_string(position), linux_acc(des_message(s), message)})};
    }
    return v;
}

// Upper-case G, I, J, M, N, R and S read as lower case; a reads as A.
char lettre(char c) {
    // Only these eight letters change. 'A' stays as it is, so "a3" and "A3" read alike.
    switch (c) {
    case 'G': return 'g';
    case 'I': return 'i';
    case 'J': return 'j';
    case 'M': return 'm';
    case 'N': return 'n';
    case 'R': return 'r';
    case 'S': return 's';
    case 'a': return 'A';
    default: return c;
    }
}

}  // namespace

Commande lire_commande(std::string_view ligne) {
    // The length is checked before blanks are removed, so blanks count toward the 254.
    if (ligne.size() > 254) throw ErreurCommande{std::string{t::long_texte}};
    std::string sans_blancs;
    for (const char c : ligne)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') sans_blancs += c;
    if (sans_blancs.empty()) throw ErreurCommande{std::string{t::vide}};
    Commande cmd;
    cmd.texte = sans_blancs;
    // Undo and redo are told apart by their case; the other letters are not.
    if (sans_blancs == "p") return cmd;
    if (sans_blancs == "P") {
        cmd.genre = Genre::retablir;
        return cmd;
    }
    std::string lu;
    for (const char c : sans_blancs) lu += lettre(c);
    Lecture l{lu};

    // 0 means the command does not start with a number; "0A" throws inside numero.
    const auto premier = l.numero();
    if (premier == 0) {
        // Commands that name no combatant.
        if (l.prendre('A')) {
            if (l.fin()) {
                cmd.genre = Genre::liste_personnages;
                return cmd;
            }
            cmd.genre = Genre::rejoindre;
            cmd.k = l.numero();
            if (cmd.k == 0 || !l.fin()) l.refuser();
            return cmd;
        }
        // "-8" with no combatant sets damage that is left pending.
        if (l.prendre('-')) {
            cmd.genre = Genre::degats_attente;
            cmd.valeur = valeur(l, "-");
            return cmd;
        }
        // Otherwise exactly one letter must remain: "s" passes, "sx" is refused.
        const char c = l.voir();
        l.prendre(c);
        if (!l.fin()) l.refuser();
        if (c == 'n')
            cmd.genre = Genre::jets_initiative;
        else if (c == 's')
            cmd.genre = Genre::tour_suivant;
        else if (c == 'm')
            cmd.genre = Genre::liste_etats;
        else
            l.refuser();
        return cmd;
    }
    // "3A2" brings in a group of 3 of character 2; the size is checked against groupe_max.
    if (l.prendre('A')) {
        cmd.genre = Genre::rejoindre;
        cmd.x = premier;
        if (cmd.x > groupe_max) throw ErreurCommande{remplir(t::groupe, {std::to_string(groupe_max)})};
        cmd.k = l.numero();
        if (cmd.k == 0 || !l.fin()) l.refuser();
        return cmd;
    }
    // From here the leading number names a combatant: in "2-8" it is 2.
    cmd.c = premier;
    if (l.prendre('n')) {
        cmd.genre = Genre::initiative;
        cmd.valeur = valeur(l, "n");
        return cmd;
    }
    if (l.prendre('r')) {
        if (!l.fin()) l.refuser();
        cmd.genre = Genre::retrait;
        return cmd;
    }
    if (l.prendre('g')) {
        if (!l.fin()) l.refuser();
        cmd.genre = Genre::hors_groupe;
        return cmd;
    }
    if (l.prendre('i')) {
        if (!l.fin()) l.refuser();
        cmd.genre = Genre::fiche;
        return cmd;
    }
    if (l.prendre('j')) {
        // A physical roll is a plain number: the die's own faces.
        cmd.genre = Genre::jet_mort;
        // The number is optional: "2j" leaves valeur empty. Here it is only held to nombre_max.
        if (const auto n = l.nombre()) cmd.valeur = std::to_string(*n);
        if (!l.fin()) l.refuser();
        return cmd;
    }
    if (l.prendre('m')) {
        // "2m-3" removes entry 3, "2m3" sets it, and "2m3+2" sets it with a duration of 2. A
        // duration of 0 or a missing duration is refused.
        if (l.prendre('-')) {
            cmd.genre = Genre::retirer_etat;
            cmd.k = l.numero();
            if (cmd.k == 0 || !l.fin()) l.refuser();
            return cmd;
        }
        cmd.genre = Genre::poser_etat;
        cmd.k = l.numero();
        if (cmd.k == 0) l.refuser();
        if (l.prendre('+')) {
            const auto d = l.nombre();
            if (!d || *d == 0 || !l.fin()) l.refuser();
            cmd.duree = *d;
        }
        if (!l.fin()) l.refuser();
        return cmd;
    }
    if (l.prendre('+')) {
        // The second '+' is tested first, so "2++5" gives temporary hit points and "2+5" gives
        // healing.
        if (l.prendre('+')) {
            cmd.genre = Genre::pv_temporaires;
            cmd.valeur = valeur(l, "++");
            return cmd;
        }
        cmd.genre = Genre::soins;
        cmd.valeur = valeur(l, "+");
        return cmd;
    }
    if (l.prendre('-')) {
        // "2-" with nothing after it applies the pending damage to combatant 2; "2-8" deals 8.
        if (l.fin()) {
            cmd.genre = Genre::appliquer_attente;
            return cmd;
        }
        cmd.genre = Genre::degats;
        cmd.valeur = valeur(l, "-");
        return cmd;
    }
    // refuser always throws, so control never reaches the end of the function without a return.
    l.refuser();
}

}  // namespace table
