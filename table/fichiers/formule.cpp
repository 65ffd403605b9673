// SPDX-License-Identifier: MIT
#include "table/fichiers/formule.hpp"

#include <algorithm>
#include <cctype>

namespace table {

namespace {

// Every intermediate and final value is clamped to plus or minus this bound.
constexpr long long borne = 1'000'000'000'000'000LL;

long long borner(long long v) { return std::clamp(v, -borne, borne); }

// Each operation saturates instead of wrapping: operands stay within
// +-10^15, so a sum never overflows, and a product that would is clamped.
long long plus(long long a, long long b) { return borner(a + b); }
long long moins(long long a, long long b) { return borner(a - b); }
// __builtin_mul_overflow flags a product beyond long long, and the sign is then taken from the
// operands: 10^10 * -10^10 gives -10^15. A product that fits is still clamped: 10^8 * 10^8 = 10^16
// becomes 10^15.
long long fois(long long a, long long b) {
    long long r = 0;
    if (__builtin_mul_overflow(a, b, &r)) return (a < 0) != (b < 0) ? -borne : borne;
    return borner(r);
}

// Recursive descent over the text; the same reader checks and evaluates.
class Lecteur {
public:
    Lecteur(std::string_view t, long long degats) : t_{t}, degats_{degats} {}

    // Parses one whole sum, then allows only blanks after it. The first fault is reported with a
    // 1-based position. For "2+", the second factor finds the end of the text at index 2, so the
    // message is "formule incomplète (position 3)".
    std::optional<long long> tout(std::string *erreur) {
        const long long v = somme();
        blancs();
        if (erreur_.empty() && i_ < t_.size()) fauter("caractère « " + std::string{t_[i_]} + " » inattendu");
        if (!erreur_.empty()) {
            if (erreur != nullptr) *erreur = erreur_ + " (position " + std::to_string(position_ + 1) + ")";
            return std::nullopt;
        }
        return v;
    }

private:
    // Only the first fault and its index are kept. Callers that fail as the parse unwinds cannot
    // overwrite them, so the message points at the earliest problem.
    void fauter(std::string quoi) {
        if (erreur_.empty()) {
            erreur_ = std::move(quoi);
            position_ = i_;
        }
    }
    void blancs() {
        while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t')) ++i_;
    }
    bool voir(char c) {
        blancs();
        if (i_ < t_.size() && t_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    // Matches a keyword only as a whole word. "maximum" and "degats2" are not matched, and the
    // reader then stops on the unexpected first letter; "max(" is matched.
    bool mot(std::string_view m) {
        blancs();
        if (t_.substr(i_).starts_with(m)) {
            const std::size_t fin = i_ + m.size();
            if (fin < t_.size() && (std::isalnum(static_cast<unsigned char>(t_[fin])) || t_[fin] == '_')) return false;
            i_ = fin;
            return true;
        }
        return false;
    }
    // Sums call products, which call factors, so * and / bind tighter and each level is
    // left-associative: "10-2-3" is 5.
    long long somme() {
        long long v = produit();
        for (;;) {
            if (voir('+'))
                v = plus(v, produit());
            else if (voir('-'))
                v = moins(v, produit());
            else
                return v;
        }
    }
    long long produit() {
        long long v = facteur();
        for (;;) {
            if (voir('*')) {
                v = fois(v, facteur());
            } else if (voir('/')) {
                const long long d = facteur();
                if (d == 0) {
                    v = 0;
                } else {
                    long long q = v / d;
                    // C++ division truncates toward zero, so one is taken off when the remainder
                    // is nonzero and the signs differ: -7/2 gives -3, then -4.
                    if ((v % d != 0) && ((v < 0) != (d < 0))) --q;  // rounded down
                    v = q;
                }
            } else {
                return v;
            }
        }
    }
    long long facteur() {
        // Bounds recursion through nested parentheses and unary minus: a 65th level is refused.
        if (++profondeur_ > 64) {
            fauter("formule trop imbriquée");
            return 0;
        }
        const long long v = facteur_simple();
        --profondeur_;
        return v;
    }
    long long facteur_simple() {
        // Once a fault is recorded, every later factor gives 0 without reading, so the parse winds
        // down quickly.
        if (!erreur_.empty()) return 0;
        blancs();
        if (voir('-')) return -facteur();
        if (voir('(')) {
            const long long v = somme();
            if (!voir(')')) fauter("« ) » attendue");
            return v;
        }
        if (mot("degats")) return degats_;
        const bool est_max = mot("max");
        if (est_max || mot("min")) {
            if (!voir('(')) {
                fauter("« ( » attendue après max ou min");
                return 0;
            }
            long long v = somme();
            // One or more comma-separated sums: "max(10, degats/2)" with degats 30 gives max(10,
            // 15) = 15.
            while (erreur_.empty() && voir(',')) {
                const long long w = somme();
                v = est_max ? std::max(v, w) : std::min(v, w);
            }
            if (!voir(')')) fauter("« ) » attendue");
            return v;
        }
        if (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') {
            long long v = 0;
            while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') {
                // Digits accumulate with saturation, so a long run of digits stops at 10^15
                // instead of overflowing.
                v = plus(fois(v, 10), t_[i_] - '0');
                ++i_;
            }
            return v;
        }
        fauter(i_ < t_.size() ? "caractère « " + std::string{t_[i_]} + " » inattendu"
                              : std::string{"formule incomplète"});
        return 0;
    }

    std::string_view t_;
    long long degats_;
    std::size_t i_ = 0;
    int profondeur_ = 0;
    std::string erreur_;
    std::size_t position_ = 0;
};

}  // namespace

std::optional<FormuleDegats> FormuleDegats::lire(std::string_view texte, std::string *erreur) {
    if (texte.size() > 200) {
        if (erreur != nullptr) *erreur = "formule trop longue (200 caractères au plus)";
        return std::nullopt;
    }
    // The check runs with degats 0. Parsing never depends on that value, so a text accepted here
    // parses again in valeur.
    if (!Lecteur{texte, 0}.tout(erreur)) return std::nullopt;
    return FormuleDegats{std::string{texte}};
}

// The text is parsed again at each call; value_or(0) covers a parse that fails.
long long FormuleDegats::valeur(long long degats) const { return Lecteur{texte_, degats}.tout(nullptr).value_or(0); }

}  // namespace table
