# SPDX-License-Identifier: MIT
# The expression evaluator: given texts in-process (values, printed bytes,
# differential check), and the typed case under a real pseudo-terminal.
toolkit_add_test(calc_test SOURCES calc_test.cpp TIMEOUT 60)
toolkit_add_test_program(calc_typed_driver calc_typed_driver.cpp)
toolkit_add_test(calc_typed_test SOURCES calc_typed_test.cpp DEPENDS calc_typed_driver TIMEOUT 60)
