# SPDX-License-Identifier: MIT
# attaque and armes end to end: command line, pipes, JSON, the state shared
# with combat, bad files, failed output, and typed in a pseudo-terminal.
toolkit_add_test(attaque_armes_test SOURCES attaque_armes_test.cpp
  LIBS tirandelle_table nlohmann_json::nlohmann_json DEPENDS attaque armes combat TIMEOUT 120)
target_compile_definitions(attaque_armes_test PRIVATE
  ATTAQUE_PATH="$<TARGET_FILE:attaque>" ARMES_PATH="$<TARGET_FILE:armes>" COMBAT_PATH="$<TARGET_FILE:combat>"
  DONNEES_EXEMPLE="${PROJECT_SOURCE_DIR}/share/tirandelle" MAN_DIR="${PROJECT_SOURCE_DIR}/share/man")

# Installed with the other games: the programs, their pages, their
# launchers with the suite's icon, and the example weapons.
add_test(NAME attaque.installs_with_the_games
  COMMAND sh -c [[
    rm -rf "$2" && cmake --install "$1" --component games --prefix "$2" >/dev/null &&
    for p in attaque armes; do
      test -x "$2/games/$p" && test -f "$2/share/man/man6/$p.6.gz" &&
      grep -qx Icon=tirandelle "$2/share/applications/$p.desktop" &&
      grep -qx "Exec=$p" "$2/share/applications/$p.desktop" || exit 1
    done &&
    test -f "$2/share/man/man5/armes.toml.5.gz" && test -f "$2/share/tirandelle/armes.toml"]]
    sh ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/attaque-install)
set_tests_properties(attaque.installs_with_the_games PROPERTIES TIMEOUT 60)

# The README's pictures of armes and attaque: the real windows on a virtual
# display, attaque typed at.
add_test(NAME attaque.screenshot_script_captures_the_windows
         COMMAND sh -c "rm -rf \"$3\" && mkdir -p \"$3\" &&
                        \"$0\" \"$1\" \"$3/armes-screenshot.png\" >/dev/null &&
                        \"$0\" \"$2\" \"$3/attaque-screenshot.png\" >/dev/null &&
                        file \"$3/armes-screenshot.png\" \"$3/attaque-screenshot.png\" | grep -c 'PNG image data' | grep -qx 2"
                 ${PROJECT_SOURCE_DIR}/tools/make-screenshot $<TARGET_FILE:armes> $<TARGET_FILE:attaque>
                 ${CMAKE_CURRENT_BINARY_DIR}/weapon-screenshots)
set_tests_properties(attaque.screenshot_script_captures_the_windows PROPERTIES TIMEOUT 150)
