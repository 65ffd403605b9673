# SPDX-License-Identifier: MIT
# The combat program end to end: on its command line, with commands piped
# in, typed in a real pseudo-terminal, killed at random moments, and two of
# it writing the same table at once.
toolkit_add_test(combat_test SOURCES combat_test.cpp LIBS tirandelle_table DEPENDS combat TIMEOUT 300)
target_compile_definitions(combat_test PRIVATE COMBAT_PATH="$<TARGET_FILE:combat>"
                                               DONNEES_EXEMPLE="${PROJECT_SOURCE_DIR}/share/tirandelle")

# Installed with the other games: the program, its pages, its launcher and
# the example data a new table starts with.
add_test(NAME combat.installs_with_the_games
  COMMAND sh -c [[
    rm -rf "$2" && cmake --install "$1" --component games --prefix "$2" >/dev/null &&
    test -x "$2/games/combat" && test -f "$2/share/man/man6/combat.6.gz" &&
    for p in personnages.toml etats.toml regles.toml; do
      test -f "$2/share/man/man5/$p.5.gz" && test -f "$2/share/tirandelle/$p" || exit 1
    done &&
    grep -qx Icon=tirandelle "$2/share/applications/combat.desktop" &&
    grep -qx Exec=combat "$2/share/applications/combat.desktop"]]
    sh ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/combat-install)
set_tests_properties(combat.installs_with_the_games PROPERTIES TIMEOUT 60)

# The README's picture of a fight: the real window on a virtual display.
add_test(NAME combat.screenshot_script_captures_the_window
         COMMAND sh -c "\"$0\" \"$1\" \"$2\" && file \"$2\" | grep -q 'PNG image data'"
                 ${PROJECT_SOURCE_DIR}/tools/make-screenshot $<TARGET_FILE:combat>
                 ${CMAKE_CURRENT_BINARY_DIR}/combat-screenshot-test.png)
set_tests_properties(combat.screenshot_script_captures_the_window PROPERTIES TIMEOUT 90)

# A fight played as a game master plays it, in the window and on the
# command line, with attaque beside it.
toolkit_add_test(combat_session_test SOURCES combat_session_test.cpp LIBS tirandelle_table DEPENDS combat attaque
                 TIMEOUT 300)
target_compile_definitions(combat_session_test PRIVATE COMBAT_PATH="$<TARGET_FILE:combat>"
  ATTAQUE_PATH="$<TARGET_FILE:attaque>" DONNEES_EXEMPLE="${PROJECT_SOURCE_DIR}/share/tirandelle")

# The window's keys against the commands' grammar, in process.
toolkit_add_test(combat_keys_test SOURCES combat_keys_test.cpp LIBS tirandelle_table TIMEOUT 60)
