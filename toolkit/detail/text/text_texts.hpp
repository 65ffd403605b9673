// SPDX-License-Identifier: MIT
// The text unit's texts.
#pragma once

namespace toolkit::detail::text_texts {

// When index_ch finds more occurrences than the caller's table holds.  Plain
// ASCII on purpose, so that it shows the same whatever the conversion.
inline constexpr const char *index_overflow = "\nDepassement de capacite du tableau d'index dans index_ch.\n\n";

}  // namespace toolkit::detail::text_texts
