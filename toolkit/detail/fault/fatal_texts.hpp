// SPDX-License-Identifier: MIT
// The fatal path's texts (Erreur's two reasons), written in UTF-8 and
// stored in Latin-1 (detail/text/latin1_text.hpp).
#pragma once

#include "detail/text/latin1_text.hpp"

namespace toolkit::detail::fatal_texts {

inline constexpr latin1_literal memory{"\nErreur d'allocation de mémoire, la mémoire vive est insuffisante.\n"};
inline constexpr latin1_literal keyboard{"\nErreur lors de la saisie au clavier.\n"};

}  // namespace toolkit::detail::fatal_texts
