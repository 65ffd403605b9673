// SPDX-License-Identifier: MIT
// The console unit's texts: the relaunch's messages and notices, and the
// banner's quit hint.  Written in UTF-8 and stored in Latin-1 (converted at
// compile time, detail/text/latin1_text.hpp), like every toolkit text.
#pragma once

#include "detail/text/latin1_text.hpp"

namespace toolkit::detail::console_texts {

// The relaunch's messages on standard output:
inline constexpr latin1_literal too_long_message{"\nTexte trop long pour relancer le programme dans xterm.\n"};
inline constexpr latin1_literal no_display_message{
    "\nAucun affichage graphique n'a été trouvé, xterm ne peut pas ouvrir de fenêtre.\n"};
inline constexpr latin1_literal missing_message{"\nxterm n'a pas été trouvé, il est conseillé d'installer xterm.\n"};
inline constexpr latin1_literal no_window_message{
    "\nLa fenêtre de xterm ne s'est pas ouverte, il est conseillé de vérifier l'affichage "
    "graphique.\n"};

// Said when a terminal program ended before its window came up, which it
// may open a little later (one that hands it to a server of its own).
// Format: the program's name, then the most seconds left.
inline constexpr latin1_literal late_window_message{
    "\nEn attente de la fenêtre de %s, qui peut s'ouvrir avec retard (%d secondes au plus).\n"};

// Notices for a user who sees no terminal (written UTF-8 into the notice).
inline constexpr latin1_literal too_long_notice{"Texte trop long pour relancer le programme dans xterm.\n"};
inline constexpr latin1_literal missing_notice{
    "xterm n'a pas été trouvé, il est nécessaire pour une utilisation de Talvorne hors "
    "terminal.\n"
    "Sans xterm, Talvorne doit être exécuté depuis le terminal.\n"};
inline constexpr latin1_literal no_window_notice{
    "La fenêtre de xterm ne s'est pas ouverte, elle est nécessaire pour une utilisation de Talvorne "
    "hors terminal.\n"
    "Sans fenêtre, Talvorne doit être exécuté depuis le terminal.\n"};

// The banner's last line.
inline constexpr const char *quit_hint = "< q permet de quitter le programme. >";

}  // namespace toolkit::detail::console_texts
