// SPDX-License-Identifier: MIT
#include "table/fichier_toml.hpp"

#include "table/erreur.hpp"
#include "table/textes.hpp"

#include "toolkit.h"

#include <cerrno>
#include <fstream>
#include <sstream>

namespace table {

namespace {

// Joins the words with a comma and a space between them: {"PJ", "PNJ"} gives "PJ, PNJ", and an
// empty span gives an empty string.
std::string joindre(std::span<const std::string_view> mots) {
    std::string r;
    for (const auto m : mots) {
        if (!r.empty()) r += ", ";
        r += m;
    }
    return r;
}

// toml++ describes its faults in English; the line and the column are what
// the user needs, with the gist in French.
std::string syntaxe_en_francais(std::string_view description) {
    // The tests run in this order, so a description that holds both "redefinition" and
    // "unterminated" reads as a redefinition; anything unmatched keeps toml++'s English text
    // inside the French frame.
    if (description.find("redefinition") != std::string_view::npos) return "clé ou table définie deux fois";
    if (description.find("Unterminated") != std::string_view::npos ||
        description.find("unterminated") != std::string_view::npos)
        return "texte ou tableau non terminé";
    if (description.find("UTF-8") != std::string_view::npos || description.find("utf-8") != std::string_view::npos)
        return "le fichier n'est pas en UTF-8";
    return "syntaxe TOML incorrecte (" + std::string{description} + ")";
}

// The line of the first byte past ASCII that stands outside a text, a
// comment or a multi-line text; 0 when there is none.  TOML has no place
// for one there (keys and values are ASCII), and toml++ 3.3 reaches an
// unreachable point on some of them (code points U+00A1 to U+0499 among
// others, while it asks whether they are blanks): such a file is refused
// here, with its line, before the parser sees it.
long hors_guillemets(std::string_view s) {
    long ligne = 1;
    std::size_t i = s.starts_with("\xEF\xBB\xBF") ? 3 : 0;  // a byte order mark, which toml++ takes
    // True only when three q stand at i and all three lie inside s, so the test never reads past
    // the end.
    auto triple = [&](char q) { return i + 2 < s.size() && s[i] == q && s[i + 1] == q && s[i + 2] == q; };
    // Skips a text opened at i by q (one or three of them).
    auto texte = [&](char q) {
        // A text opened by three quotes may run over several lines and ends only on three more; a
        // text opened by one quote ends on the next one or at the end of the line.
        const bool long_texte = triple(q);
        i += long_texte ? 3 : 1;
        while (i < s.size()) {
            if (s[i] == '\n') {
                // The newline is left for the outer loop, which counts it, so the line number
                // stays right whether the text closed or not.
                if (!long_texte) return;  // a text cut by the line: the parser says so
                ++ligne;
            }
            // Only basic texts ("...") have escapes; in a literal text ('...') a backslash is a
            // plain byte, so 'a\' ends at its second quote.
            if (q == '"' && s[i] == '\\') {
                if (i + 1 < s.size() && s[i + 1] == '\n') ++ligne;  // a line-ending backslash
                // Skipping two bytes also skips an escaped quote: in "a\"b" the text ends at the
                // third quote, not the second.
                i += 2;
                continue;
            }
            if (long_texte ? triple(q) : s[i] == q) {
                i += long_texte ? 3 : 1;
                // Up to two quotes more close it too (""""" ends a text of "").
                for (int k = 0; long_texte && k < 2 && i < s.size() && s[i] == q; ++k) ++i;
                return;
            }
            // Bytes past ASCII inside a text are passed over here, so a quoted "é" is accepted and
            // only a bare one is reported.
            ++i;
        }
    };
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\n') {
            ++ligne;
            ++i;
        } else if (c == '#') {
            while (i < s.size() && s[i] != '\n') ++i;
        } else if (c == '"' || c == '\'') {
            texte(c);
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            // Example: for "a = 1\nb = é" this gives 2, while b = "é" or # é gives 0.
            return ligne;
        } else {
            ++i;
        }
    }
    // A text still open at the end of the file also ends here with 0, and the parser then reports
    // it.
    return 0;
}

toml::table analyser(std::string_view contenu, const std::string &nom) {
    // The byte scan runs first, so a file with a bare byte past ASCII never reaches toml::parse;
    // both failures throw Erreur built from the same toml_syntaxe pattern, with the file's name
    // and a line.
    if (const long ligne = hors_guillemets(contenu); ligne > 0)
        throw Erreur{remplir(textes::toml_syntaxe, {nom, std::to_string(ligne), textes::toml_hors_guillemets})};
    try {
        return toml::parse(contenu, nom);
    } catch (const toml::parse_error &e) {
        // The line is the start of the source range that toml++ gives for its fault.
        throw Erreur{remplir(textes::toml_syntaxe, {nom, std::to_string(e.source().begin.line),
                                                    syntaxe_en_francais(e.description())})};
    }
}

std::string lire_fichier(const std::filesystem::path &chemin) {
    // Binary mode hands the bytes over unchanged, so line ends and a byte order mark reach the
    // scan and the parser as they are in the file.
    std::ifstream f{chemin, std::ios::binary};
    if (!f) throw Erreur{remplir(textes::fichier_illisible, {chemin.string(), texte_errno(errno)})};
    std::ostringstream contenu;
    contenu << f.rdbuf();
    // Only a read fault on f is tested: an empty file is no fault and yields an empty string.
    if (f.bad()) throw Erreur{remplir(textes::fichier_illisible, {chemin.string(), texte_errno(errno)})};
    // Moving out of the stream takes its buffer instead of copying it.
    return std::move(contenu).str();
}

}  // namespace

// The line where toml++ places the node's start; refuser and manquante report it.
long ligne_de(const toml::node &noeud) { return static_cast<long>(noeud.source().begin.line); }

// The initializer of racine_ reads nom_, so nom_ must be declared before racine_; a file that
// cannot be read or parsed throws here and no object is made.
FichierToml::FichierToml(const std::filesystem::path &chemin)
    : nom_{chemin.string()}, racine_{analyser(lire_fichier(chemin), nom_)} {}

// The text is already in memory: chemin only names it in messages and is never opened.
FichierToml::FichierToml(std::string_view contenu, const std::filesystem::path &chemin)
    : nom_{chemin.string()}, racine_{analyser(contenu, nom_)} {}

// Never returns, since refuser_ligne always throws; callers rely on this to use a value once a
// refuser call is behind them.
void FichierToml::refuser(const toml::node &noeud, std::string_view cle, std::string_view quoi) const {
    refuser_ligne(ligne_de(noeud), cle, quoi);
}

void FichierToml::refuser_ligne(long ligne, std::string_view cle, std::string_view quoi) const {
    throw Erreur{remplir(textes::toml_cle, {nom_, std::to_string(ligne), cle, quoi})};
}

// The table's own line is given, since a missing key has no line of its own.
void FichierToml::manquante(const toml::table &t, std::string_view cle) const {
    throw Erreur{remplir(textes::cle_manquante, {nom_, std::to_string(ligne_de(t)), cle})};
}

void FichierToml::verifier_cles(const toml::table &t, std::span<const std::string_view> permises) const {
    for (auto &&[cle, valeur] : t) {
        bool connue = false;
        // Each key must match one of the permitted keys exactly, case included.
        for (const auto p : permises) connue = connue || cle.str() == p;
        if (!connue)
            refuser_ligne(static_cast<long>(cle.source().begin.line), cle.str(),
                          remplir(textes::cle_inconnue, {joindre(permises)}));
    }
}

std::optional<std::string> FichierToml::texte(const toml::table &t, std::string_view cle, bool obligatoire) const {
    const toml::node *n = t.get(cle);
    if (n == nullptr) {
        if (obligatoire) manquante(t, cle);
        return std::nullopt;
    }
    const auto v = n->value<std::string>();
    if (!v) refuser(*n, cle, textes::attendu_texte);
    // Only spaces and tabs count as blank, so "" and "  " are refused while a text holding any
    // other character passes.
    if (v->find_first_not_of(" \t") == std::string::npos) refuser(*n, cle, textes::texte_vide);
    return v;
}

std::optional<long long> FichierToml::entier(const toml::table &t, std::string_view cle, long long minimum,
                                             long long maximum, bool obligatoire) const {
    const toml::node *n = t.get(cle);
    if (n == nullptr) {
        if (obligatoire) manquante(t, cle);
        return std::nullopt;
    }
    if (!n->is_integer()) refuser(*n, cle, textes::attendu_entier);
    const long long v = n->as_integer()->get();
    // The bounds are inclusive: with -1000 and 1000, a value of 1000 passes and 1001 is refused.
    if (v < minimum || v > maximum)
        refuser(*n, cle,
                remplir(textes::entier_entre, {std::to_string(v), std::to_string(minimum), std::to_string(maximum)}));
    return v;
}

// There is no obligatoire flag here: a missing key always gives nullopt.
std::optional<bool> FichierToml::booleen(const toml::table &t, std::string_view cle) const {
    const toml::node *n = t.get(cle);
    if (n == nullptr) return std::nullopt;
    if (!n->is_boolean()) refuser(*n, cle, textes::attendu_booleen);
    return n->as_boolean()->get();
}

std::optional<std::string> FichierToml::mot(const toml::table &t, std::string_view cle,
                                            std::span<const std::string_view> permis) const {
    const toml::node *n = t.get(cle);
    if (n == nullptr) return std::nullopt;
    const auto v = n->value<std::string>();
    if (!v) refuser(*n, cle, textes::attendu_texte);
    // The comparison is exact, so with PJ and PNJ permitted, "pj" is refused.
    for (const auto p : permis)
        if (*v == p) return v;
    refuser(*n, cle, remplir(textes::valeur_parmi, {*v, joindre(permis)}));
}

std::optional<std::string> FichierToml::entier_ou_formule(const toml::table &t, std::string_view cle,
                                                          bool obligatoire) const {
    const toml::node *n = t.get(cle);
    if (n == nullptr) {
        if (obligatoire) manquante(t, cle);
        return std::nullopt;
    }
    // An integer comes back as its decimal text, so pv = 12 yields "12" and callers handle a
    // single kind of value.
    if (n->is_integer()) return std::to_string(n->as_integer()->get());
    const auto v = n->value<std::string>();
    if (!v) refuser(*n, cle, textes::attendu_entier_ou_formule);
    int position = 0;
    // des_verifier also fills position, which the message shows next to the formula's text.
    if (const int s = des_verifier(v->c_str(), &position); s != TOOLKIT_DES_OK) {
        char message[256];
        refuser(*n, cle,
                remplir(textes::formule_fausse, {*v, std::to_string(position), linux_acc(des_message(s), message)}));
    }
    return v;
}

std::vector<const toml::table *> FichierToml::tables(std::string_view nom) const {
    std::vector<const toml::table *> r;
    const toml::node *n = racine_.get(nom);
    if (n == nullptr) return r;
    const toml::array *a = n->as_array();
    // A single [nom] table is not an array and is refused here; only [[nom]] entries pass, and an
    // array holding something else fails below at that element's line.
    if (a == nullptr) refuser(*n, nom, remplir(textes::attendu_tables, {nom}));
    for (const toml::node &e : *a) {
        const toml::table *t = e.as_table();
        if (t == nullptr) refuser(e, nom, remplir(textes::attendu_tables, {nom}));
        // The pointers lead into racine_ and stay valid only while this FichierToml lives.
        r.push_back(t);
    }
    return r;
}

}  // namespace table
