# The lancer program, end to end: on its command line with pipes, typed in a
# real pseudo-terminal and in a tmux pane.
toolkit_add_test(lancer_test SOURCES lancer_test.cpp DEPENDS lancer TIMEOUT 90)
target_compile_definitions(lancer_test PRIVATE LANCER_PATH="$<TARGET_FILE:lancer>")
