// SPDX-License-Identifier: MIT
// Dice: formulas such as 3d6+2, 4d6kh3, 2d20kl1, 10d10>=8 or 6x4d6kh3,
// parsed, rolled and written out as one line per repetition.
//
// The public functions only: each parses the caller's text once, then
// rolls, formats or describes it through the internal pieces (the grammar
// and the roller in detail/dice/dice_roll.cpp, the statistics in
// detail/dice/dice_stats.cpp, both described in detail/dice/dice.hpp).  A fault
// found by the parser, or a stream that cannot be written, ends the call
// before any die is drawn.
//
// Positions given back for a fault are 1-based byte offsets into the text
// the caller passed: the first character that cannot belong to a sound
// formula, or the start of the number or modifier that breaks a limit.

#include "toolkit.h"
#include "detail/dice/dice.hpp"
#include "detail/dice/dice_grammar.hpp"
#include "detail/dice/dice_texts.hpp"
#include "detail/text/latin1.hpp"
#include "detail/platform/platform.hpp"

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// The public functions.
// ---------------------------------------------------------------------------

namespace {

namespace dice = toolkit::detail::dice;

int status(dice::fault f) { return static_cast<int>(f); }

// Parses for one of the public functions: the status, with the position
// stored when the caller asked for it.
int parse_for_caller(const char *formule, dice::formula &f, int *position) {
    const dice::outcome o = dice::parse(formule != nullptr ? std::string_view{formule} : std::string_view{}, f);
    if (position != nullptr) *position = o.position;
    return status(o.error);
}

}  // namespace

extern "C" int des_verifier(const char *formule, int *position) {
    dice::formula f;
    return parse_for_caller(formule, f, position);
}

extern "C" int des_lancer(const char *formule, char *resultat, int taille, long long *total, int *position) {
    dice::formula f;
    if (const int s = parse_for_caller(formule, f, position); s != TOOLKIT_DES_OK) return s;
    const dice::source draw = dice::unit_source();
    dice::roll_result r;
    std::string text;
    std::vector<std::int64_t> totals;
    totals.reserve(static_cast<std::size_t>(f.repeat));
    for (int k = 0; k < f.repeat; ++k) {
        dice::roll(f, draw, r);
        if (k > 0) text += '\n';
        dice::format_line(f, r, text, dice::succes_latin1);
        totals.push_back(r.total);
    }
    if (total != nullptr) *total = totals.back();
    // No buffer is no room, whatever size comes with it.
    const std::size_t room = resultat != nullptr && taille > 0 ? static_cast<std::size_t>(taille) : 0;
    if (text.size() >= room) {
        // Too long with every die: the totals alone, one line each.
        text.clear();
        for (std::size_t k = 0; k < totals.size(); ++k) {
            if (k > 0) text += '\n';
            dice::format_short_line(f, totals[k], text, dice::succes_latin1);
        }
    }
    if (text.size() >= room) {
        if (room > 0) resultat[0] = '\0';
        return status(dice::fault::tampon);
    }
    std::memcpy(resultat, text.c_str(), text.size() + 1);
    return TOOLKIT_DES_OK;
}

extern "C" int des_lancer_format(const char *formule, FILE *flux, int format, long long *total, int *position) {
    dice::formula f;
    if (const int s = parse_for_caller(formule, f, position); s != TOOLKIT_DES_OK) return s;
    // No stream takes nothing: a failed write, found before any die is drawn.
    if (flux == nullptr) return status(dice::fault::ecriture);
    const dice::source draw = dice::unit_source();
    // Lines are ASCII but for the word "succès" and a label, which may
    // be Latin-1 (typed in the formula mode) or UTF-8 (given by a command
    // line): the lines with either are converted for display, as putsacc
    // would, which leaves UTF-8 as it is.
    const bool convert = f.pool || !f.label.empty();
    dice::roll_result r;
    std::string line;
    std::string converted;
    for (int k = 0; k < f.repeat; ++k) {
        dice::roll(f, draw, r);
        line.clear();
        switch (format) {
        case TOOLKIT_DES_TOTAL: dice::append_total(r.total, line); break;
        case TOOLKIT_DES_JSON: dice::format_json(f, r, line); break;
        default: dice::format_line(f, r, line, dice::succes_latin1); break;
        }
        line += '\n';
        if (total != nullptr) *total = r.total;
        std::string_view out = line;
        if (convert && format != TOOLKIT_DES_TOTAL) {
            converted.resize(2 * line.size() + 1);
            converted.resize(flux == stdout ? toolkit::detail::latin1_for_stdout(line, converted)
                                            : toolkit::detail::latin1_to_display(line, converted));
            out = converted;
        }
        // One write into the stream's buffer.
        if (std::fwrite(out.data(), 1, out.size(), flux) != out.size()) return status(dice::fault::ecriture);
    }
    return TOOLKIT_DES_OK;
}

extern "C" int des_lancer_flux(const char *formule, FILE *flux, long long *total, int *position) {
    return des_lancer_format(formule, flux, TOOLKIT_DES_LIGNES, total, position);
}

extern "C" int des_stats(const char *formule, long long *minimum, double *moyenne, long long *maximum,
                         int *moyenne_exacte, int *position) {
    dice::formula f;
    if (const int s = parse_for_caller(formule, f, position); s != TOOLKIT_DES_OK) return s;
    const dice::statistics st = dice::compute_statistics(f);
    if (minimum != nullptr) *minimum = st.min;
    if (maximum != nullptr) *maximum = st.max;
    if (moyenne != nullptr) *moyenne = st.mean;
    if (moyenne_exacte != nullptr) *moyenne_exacte = st.exact ? 1 : 0;
    return TOOLKIT_DES_OK;
}

extern "C" int des_loi(const char *formule, long long *totaux, double *probabilites, int taille, int *nombre,
                       int *position) {
    dice::formula f;
    if (const int s = parse_for_caller(formule, f, position); s != TOOLKIT_DES_OK) return s;
    dice::law l;
    if (const dice::fault e = dice::exact_law(f, l); e != dice::fault::none) return status(e);
    // Only the totals that can happen, in increasing order.
    int count = 0;
    for (const double p : l.p) count += p > 0.0 ? 1 : 0;
    if (nombre != nullptr) *nombre = count;
    if (taille < count || (count > 0 && (totaux == nullptr || probabilites == nullptr)))
        return status(dice::fault::tampon);
    int k = 0;
    for (std::size_t i = 0; i < l.p.size(); ++i) {
        if (l.p[i] <= 0.0) continue;
        totaux[k] = l.lo + static_cast<long long>(i);
        probabilites[k] = l.p[i];
        ++k;
    }
    return TOOLKIT_DES_OK;
}

extern "C" int des_loi_resume(const char *formule, double *moyenne, double *ecart_type, long long *minimum,
                              long long *maximum, long long *mediane, int *position) {
    dice::formula f;
    if (const int s = parse_for_caller(formule, f, position); s != TOOLKIT_DES_OK) return s;
    dice::law l;
    if (const dice::fault e = dice::exact_law(f, l); e != dice::fault::none) return status(e);
    const dice::law_summary s = dice::summarize(l);
    if (moyenne != nullptr) *moyenne = s.mean;
    if (ecart_type != nullptr) *ecart_type = s.deviation;
    if (minimum != nullptr) *minimum = s.min;
    if (maximum != nullptr) *maximum = s.max;
    if (mediane != nullptr) *mediane = s.median;
    return TOOLKIT_DES_OK;
}

extern "C" int des_loi_flux(const char *formule, FILE *flux, int format, int *position) {
    dice::formula f;
    if (const int s = parse_for_caller(formule, f, position); s != TOOLKIT_DES_OK) return s;
    dice::law l;
    if (const dice::fault e = dice::exact_law(f, l); e != dice::fault::none) return status(e);
    if (flux == nullptr) return status(dice::fault::ecriture);
    std::string text;
    if (format == TOOLKIT_DES_JSON) {
        dice::format_law_json(f, l, text);
    } else {
        // The chart is Latin-1: converted for display as putsacc would.
        std::string latin1;
        dice::format_law_chart(f, l, latin1);
        text.resize(2 * latin1.size() + 1);
        const std::size_t n = flux == stdout ? toolkit::detail::latin1_for_stdout(latin1, text)
                                             : toolkit::detail::latin1_to_display(latin1, text);
        text.resize(n);
    }
    if (std::fwrite(text.data(), 1, text.size(), flux) != text.size()) return status(dice::fault::ecriture);
    return TOOLKIT_DES_OK;
}

extern "C" const char *des_grammaire(int ligne) {
    // Built once, on the first call; the lines are static texts after it.
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> built;
        for (const dice::help_row &row : dice::help_rows) {
            std::string line = "  ";
            line += row.notation;
            line.resize(std::max<std::size_t>(line.size() + 1, 16), ' ');
            line += row.example;
            line.resize(std::max<std::size_t>(line.size() + 1, 30), ' ');
            line += row.meaning;
            built.push_back(std::move(line));
        }
        return built;
    }();
    if (ligne < 0 || static_cast<std::size_t>(ligne) >= lines.size()) return nullptr;
    return lines[static_cast<std::size_t>(ligne)].c_str();
}

extern "C" const char *des_message(int statut) {
    if (statut < 0 || statut > static_cast<int>(dice::last_fault)) return dice::texts::unknown_fault.data();
    return dice::message(static_cast<dice::fault>(statut));
}

extern "C" void des_graine(unsigned int graine) {
    dice::seed_generator(graine);
    // The toolkit's other generator too, as this call always did, so that
    // a tool replaying its rolls replays its other draws with them.
    toolkit::detail::platform_srand(graine);
}
