# SPDX-License-Identifier: MIT
# Keyboard entry: the history and the line editor in process; the entry
# operations through pipes; the key reader, the terminal's settings, signals
# and the keys of real terminals through a real pseudo-terminal and tmux,
# driven by entry_driver.
toolkit_add_test_program(entry_driver entry_driver.cpp)
toolkit_add_test(entry_history_test SOURCES entry_history_test.cpp TIMEOUT 30)
toolkit_add_test(entry_editor_test SOURCES entry_editor_test.cpp TIMEOUT 30)
toolkit_add_test(entry_operations_test SOURCES entry_operations_test.cpp DEPENDS entry_driver TIMEOUT 60)
toolkit_add_test(entry_terminal_test SOURCES entry_terminal_test.cpp DEPENDS entry_driver TIMEOUT 60)
toolkit_add_test(entry_tmux_test SOURCES entry_tmux_test.cpp DEPENDS entry_driver TIMEOUT 120)

# The keys' table in the manual page is the line editor's own: the page
# carries, between its markers, exactly the rows of detail/entry/entry_keys.hpp.
# The page is the same for every build: checked on Linux only.
if(NOT WIN32)
  toolkit_add_test(entry_keys_doc_test SOURCES entry_keys_doc_test.cpp TIMEOUT 30)
  target_compile_definitions(entry_keys_doc_test PRIVATE MAN_DIR="${PROJECT_SOURCE_DIR}/share/man")
endif()
