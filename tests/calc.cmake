# The expression evaluator: given texts in-process (values, printed bytes,
# differential check), and the typed case under a real pseudo-terminal.
toolkit_add_test(calc_test SOURCES calc_test.cpp TIMEOUT 60)
