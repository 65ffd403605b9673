// SPDX-License-Identifier: MIT
#include "detail/entry/entry_history.hpp"

#include "detail/entry/entry_line.hpp"

#include <algorithm>

namespace toolkit::detail {

namespace {

constexpr int slots = TOOLKIT_HISTORIQUE_LIGNES;

// An index held in the public record may have been changed by a caller;
// never let it reach outside the ten slots.
int clamp_slot(long long i) noexcept { return static_cast<int>(std::clamp<long long>(i, 0, slots - 1)); }

}  // namespace

void history_clear(historique_saisie &h) noexcept {
    h.indice_ajout = 0;
    h.indice_parcours = 0;
    for (auto &ligne : h.lignes) ligne[0] = '\0';
}

void history_record(historique_saisie &h, const char *text) noexcept {
    const int slot = clamp_slot(h.indice_ajout);
    copy_line(h.lignes[slot], text);  // never past the slot's 255 bytes
    h.indice_ajout = (slot + 1) % slots;
    h.indice_parcours = h.indice_ajout;
}

// Only a step of exactly +9, or reaching slot 9 while skipping, turns the
// search downward; passing below slot 0 never turns it upward, so a
// downward search stuck on an empty slot 0 returns the empty text.  The
// counter allows 19 further steps: enough to climb from 0 to 9 and come back
// down to 0.
char *history_browse(historique_saisie &h, int step) noexcept {
    long long pas = step;  // wide: a caller's step may be any int
    int pos = clamp_slot(static_cast<long long>(clamp_slot(h.indice_parcours)) + pas);
    if (step == 9) pas = -1;
    for (int counter = 1; h.lignes[pos][0] == '\0';) {
        ++counter;
        const long long next = pos + pas;
        if (next > slots - 1) pas = -1;
        pos = clamp_slot(next);
        if (counter == 20) break;
    }
    h.indice_parcours = pos;
    return h.lignes[pos];
}

}  // namespace toolkit::detail
