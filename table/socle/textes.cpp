// SPDX-License-Identifier: MIT
#include "table/socle/textes.hpp"

#include "toolkit.h"

#include <cstring>

namespace table {

std::string signe(long long v) { return (v < 0 ? "-" : "+") + std::to_string(v < 0 ? -v : v); }

std::string remplir(std::string_view modele, std::initializer_list<std::string_view> valeurs) {
    std::string r;
    r.reserve(modele.size() + 32);
    auto v = valeurs.begin();
    for (std::size_t i = 0; i < modele.size(); ++i) {
        if (modele[i] == '{' && i + 1 < modele.size() && modele[i + 1] == '}' && v != valeurs.end()) {
            r += *v++;
            ++i;
        } else {
            r += modele[i];
        }
    }
    return r;
}

std::string texte_errno(int numero) {
    // The toolkit's text, in Latin-1 like all of its texts, given in UTF-8:
    // every byte converted, the degree sign of "n\xb0" too (linux_acc
    // converts only the lower-case letters).
    const std::string_view latin1 = message_errno(numero);
    std::string r(2 * latin1.size() + 1, '\0');
    exp_iconv(latin1.data(), "ISO-8859-1", "UTF-8", r.data());
    r.resize(std::strlen(r.c_str()));
    return r;
}

}  // namespace table
