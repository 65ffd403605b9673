# Keyboard entry: the history in-process; the key reader, the line editor and
# the entry operations through a real pseudo-terminal, driven by entry_driver.
toolkit_add_test_program(entry_driver entry_driver.cpp)
toolkit_add_test(entry_history_test SOURCES entry_history_test.cpp TIMEOUT 30)
toolkit_add_test(entry_editor_test SOURCES entry_editor_test.cpp DEPENDS entry_driver TIMEOUT 120)
toolkit_add_test(entry_terminal_test SOURCES entry_terminal_test.cpp DEPENDS entry_driver TIMEOUT 60)
