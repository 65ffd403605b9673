// SPDX-License-Identifier: MIT
// The entry history over any record: the program's global `historique`, or
// a record of a test's own.  The public operations of the entry unit are
// these, applied to the global.
//
// Ten slots form a ring for recording: lines go into slots 0, 1, ... 9, then
// 0 again over the oldest.  Browsing does not follow the ring: it walks over
// the slot numbers, stops at 0 and at 9 and skips empty slots, so once the
// ring has wrapped the slot order is no longer the order of entry.
#pragma once

#include "toolkit.h"

namespace toolkit::detail {

// Both indexes to 0 and the first byte of every slot to 0; the other bytes
// of the slots stay as they are.
void history_clear(historique_saisie &h) noexcept;

// Records `text` (cut to 254 characters; null counts as empty) in the slot
// of indice_ajout, moves indice_ajout on around the ring and sets the browse
// position to it.
void history_record(historique_saisie &h, const char *text) noexcept;

// Moves the browse position by `step` and returns the slot reached: -1 Up,
// +1 Down, -9 Page Up, +9 Page Down.  The result points into the record.
char *history_browse(historique_saisie &h, int step) noexcept;

}  // namespace toolkit::detail
