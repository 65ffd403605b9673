// SPDX-License-Identifier: MIT
#include "table/fichiers/fichier_toml.hpp"

#include "table/socle/erreur.hpp"
#include "table/socle/textes.hpp"

#include "toolkit.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <sstream>

namespace table {

namespace detail {

namespace {
// It lives in an unnamed namespace, so only this file can name it: toml_incoherent is the way to
// throw it and analyser the place that catches it.
struct ParseurIncoherent {};
}  // namespace

// Turns a failed internal check of the parser into an exception, which analyser maps to a message
// that carries the file's name.
void toml_incoherent() { throw ParseurIncoherent{}; }

}  // namespace detail

namespace {

// The line of the first table name that starts with a character no key
// has: what stops toml++ on its assumption.  0 when none is found.
long ligne_nom_de_table(std::string_view contenu) {
    // The count starts at 0 and grows at the top of each pass, so the first line is 1.
    long ligne = 0;
    std::size_t debut = 0;
    // Using <= visits the last line even when the file has no final newline; debut then passes the
    // size and the loop ends.
    while (debut <= contenu.size()) {
        ++ligne;
        // On the last line find gives npos, and min brings it back to the size.
        const std::size_t fin = std::min(contenu.find('\n', debut), contenu.size());
        std::string_view l = contenu.substr(debut, fin - debut);
        const auto blanc = [](std::string_view &v) {
            while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
        };
        blanc(l);
        if (!l.empty() && l.front() == '[') {
            l.remove_prefix(1);
            // Covers both [name] and [[name]], with blanks allowed after the brackets.
            if (!l.empty() && l.front() == '[') l.remove_prefix(1);
            blanc(l);
            // An empty name is taken as ']' and let through, for the parser to report.
            const char c = l.empty() ? ']' : l.front();
            // The cast keeps a byte past 0x7F a valid argument for isalnum.
            const bool nue = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
            // Example: "[ é ]" stops on the first byte of é and gives its line, while ["é"], [a.b]
            // and [] pass.
            if (!nue && c != '"' && c != '\'' && c != ']' && c != '[') return ligne;
        }
        debut = fin + 1;
    }
    return 0;
}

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
    // The tests run in this order, so a text holding both "redefinition" and "unterminated" is
    // taken as a redefinition; an unmatched description is kept, in English, inside the French
    // message.
    if (description.find("redefinition") != std::string_view::npos) return "clé ou table définie deux fois";
    if (description.find("Unterminated") != std::string_view::npos ||
        description.find("unterminated") != std::string_view::npos)
        return "texte ou tableau non terminé";
    if (description.find("UTF-8") != std::string_view::npos || description.find("utf-8") != std::string_view::npos)
        return "le fichier n'est pas en UTF-8";
    return "syntaxe TOML incorrecte (" + std::string{description} + ")";
}

toml::table analyser(std::string_view contenu, const std::string &nom) {
    // TOML has no place for a control character but tab and the line ends;
    // toml++ stops on an assertion for some of them in a table's name, so
    // they are refused before it reads anything.
    long numero = 1;
    for (const char c : contenu) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n')
            ++numero;
        else if ((u < 0x20 && c != '\t' && c != '\r') || u == 0x7F)
            throw Erreur{remplir(textes::toml_syntaxe, {nom, std::to_string(numero), textes::caractere_controle})};
    }
    try {
        return toml::parse(contenu, nom);
    } catch (const toml::parse_error &e) {
        throw Erreur{remplir(textes::toml_syntaxe,
                             {nom, std::to_string(e.source().begin.line), syntaxe_en_francais(e.description())})};
    } catch (const detail::ParseurIncoherent &) {
        // The exception carries no line, so the content is scanned again for a table name the
        // parser cannot take; when none is found, the message shows "?" instead of a line.
        const long ligne = ligne_nom_de_table(contenu);
        throw Erreur{remplir(textes::toml_syntaxe,
                             {nom, ligne > 0 ? std::to_string(ligne) : std::string{"?"}, textes::nom_de_table})};
    }
}

std::string lire_fichier(const std::filesystem::path &chemin) {
    // Binary mode gives the bytes to the checks and the parser exactly as they are stored.
    std::ifstream f{chemin, std::ios::binary};
    if (!f) throw Erreur{remplir(textes::fichier_illisible, {chemin.string(), texte_errno(errno)})};
    std::ostringstream contenu;
    contenu << f.rdbuf();
    if (f.bad()) throw Erreur{remplir(textes::fichier_illisible, {chemin.string(), texte_errno(errno)})};
    // Moving out of the stream takes its buffer without a copy; an empty file yields an empty
    // string, which parses to an empty table.
    return std::move(contenu).str();
}

}  // namespace

long ligne_de(const toml::node &noeud) { return static_cast<long>(noeud.source().begin.line); }

// The initializer of racine_ uses nom_, so nom_ has to be declared first; any read or parse fault
// throws before the object exists.
FichierToml::FichierToml(const std::filesystem::path &chemin)
    : nom_{chemin.string()}, racine_{analyser(lire_fichier(chemin), nom_)} {}

// chemin is never opened here: it only names the text in messages.
FichierToml::FichierToml(std::string_view contenu, const std::filesystem::path &chemin)
    : nom_{chemin.string()}, racine_{analyser(contenu, nom_)} {}

// Always throws through refuser_ligne, which is why the getters can go on to use a value after
// calling it.
void FichierToml::refuser(const toml::node &noeud, std::string_view cle, std::string_view quoi) const {
    refuser_ligne(ligne_de(noeud), cle, quoi);
}

void FichierToml::refuser_ligne(long ligne, std::string_view cle, std::string_view quoi) const {
    throw Erreur{remplir(textes::toml_cle, {nom_, std::to_string(ligne), cle, quoi})};
}

// A missing key is reported at the line of the table that should hold it.
void FichierToml::manquante(const toml::table &t, std::string_view cle) const {
    throw Erreur{remplir(textes::cle_manquante, {nom_, std::to_string(ligne_de(t)), cle})};
}

void FichierToml::verifier_cles(const toml::table &t, std::span<const std::string_view> permises) const {
    for (auto &&[cle, valeur] : t) {
        bool connue = false;
        for (const auto p : permises) connue = connue || cle.str() == p;
        // The first key that matches no permitted key is reported at its own line, with the
        // permitted keys listed, e.g. "nom, description, concentration".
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
    // Only spaces and tabs count as blank: "" and " \t" are refused, and any other character makes
    // the text acceptable.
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
    // Both bounds are allowed: with -1000 and 1000, -1000 passes and -1001 is refused.
    if (v < minimum || v > maximum)
        refuser(*n, cle,
                remplir(textes::entier_entre, {std::to_string(v), std::to_string(minimum), std::to_string(maximum)}));
    return v;
}

std::optional<bool> FichierToml::booleen(const toml::table &t, std::string_view cle) const {
    const toml::node *n = t.get(cle);
    if (n == nullptr) return std::nullopt;
    // The value must be a TOML boolean: the text "true" or the integer 1 is refused.
    if (!n->is_boolean()) refuser(*n, cle, textes::attendu_booleen);
    return n->as_boolean()->get();
}

std::optional<std::string> FichierToml::mot(const toml::table &t, std::string_view cle,
                                            std::span<const std::string_view> permis) const {
    const toml::node *n = t.get(cle);
    if (n == nullptr) return std::nullopt;
    const auto v = n->value<std::string>();
    if (!v) refuser(*n, cle, textes::attendu_texte);
    // The match is exact and case-sensitive; a value outside the list is refused with the whole
    // list in the message.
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
    // An integer is turned into its decimal text, so a caller gets one string type whether pv = 8
    // or pv holds a formula.
    if (n->is_integer()) return std::to_string(n->as_integer()->get());
    const auto v = n->value<std::string>();
    if (!v) refuser(*n, cle, textes::attendu_entier_ou_formule);
    int position = 0;
    // The formula's text goes to des_verifier; position is filled in and shown in the message next
    // to the formula.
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
    // Only an array, as [[nom]] gives, is taken; a plain [nom] table is refused at its line.
    if (a == nullptr) refuser(*n, nom, remplir(textes::attendu_tables, {nom}));
    for (const toml::node &e : *a) {
        const toml::table *t = e.as_table();
        if (t == nullptr) refuser(e, nom, remplir(textes::attendu_tables, {nom}));
        // The pointers lead into racine_ and must not outlive this FichierToml.
        r.push_back(t);
    }
    return r;
}

}  // namespace table
