# SPDX-License-Identifier: MIT
# The lancer program, end to end: on its command line with pipes, typed in a
# real pseudo-terminal and in a tmux pane.
toolkit_add_test(lancer_test SOURCES lancer_test.cpp DEPENDS lancer TIMEOUT 90)
target_compile_definitions(lancer_test PRIVATE LANCER_PATH="$<TARGET_FILE:lancer>")

# Installed with the other games: the program, its man page and its
# launcher with the suite's icon.
add_test(NAME lancer.installs_with_the_games
  COMMAND sh -c [[
    rm -rf "$2" && cmake --install "$1" --component games --prefix "$2" >/dev/null &&
    test -x "$2/games/lancer" && test -f "$2/share/man/man6/lancer.6.gz" &&
    grep -qx Icon=tirandelle "$2/share/applications/lancer.desktop" &&
    grep -qx Exec=lancer "$2/share/applications/lancer.desktop"]]
    sh ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/lancer-install)
set_tests_properties(lancer.installs_with_the_games PROPERTIES TIMEOUT 60)
