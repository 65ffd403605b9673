# SPDX-License-Identifier: MIT
# The dice program itself, end to end.
toolkit_add_test(app_test SOURCES app_test.cpp DEPENDS tirandelle)
target_compile_definitions(app_test PRIVATE TIRANDELLE_PATH="$<TARGET_FILE:tirandelle>")

# The calculator program, end to end.
toolkit_add_test(calculette_test SOURCES calculette_test.cpp DEPENDS calculette)
target_compile_definitions(calculette_test PRIVATE CALCULETTE_PATH="$<TARGET_FILE:calculette>")
