# SPDX-License-Identifier: MIT
# The table's library in process: its files, its rules and its database.
toolkit_add_test(table_test SOURCES table_test.cpp LIBS tirandelle_table TIMEOUT 120)
target_compile_definitions(table_test PRIVATE DONNEES_EXEMPLE="${PROJECT_SOURCE_DIR}/share/tirandelle")
