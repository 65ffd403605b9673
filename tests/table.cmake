# SPDX-License-Identifier: MIT
# The table's library in process: its files, its rules and its database.
toolkit_add_test(table_test SOURCES table_test.cpp LIBS tirandelle_table TIMEOUT 120)
target_compile_definitions(table_test PRIVATE DONNEES_EXEMPLE="${PROJECT_SOURCE_DIR}/share/tirandelle")
# The weapons file, the attack line, the rules' outcomes and the exact odds,
# rolled attacks against their laws.
toolkit_add_test(table_attaque_test SOURCES table_attaque_test.cpp LIBS tirandelle_table TIMEOUT 120)
toolkit_add_test(table_armes_test SOURCES table_armes_test.cpp LIBS tirandelle_table)
# The database across versions: a table made by the first released combat
# (tests/fixtures/table-v1.sqlite) opens with its fight and undo intact.
toolkit_add_test(table_schema_test SOURCES table_schema_test.cpp LIBS tirandelle_table)
target_compile_definitions(table_schema_test PRIVATE FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures")

# The table library's ranks (socle, base, fichiers, regles, ecran, outils),
# each a folder: includes and calls go down or stay in their rank, and no
# file needs one that needs it.
add_test(NAME table_layers.calls_go_down_the_ranks_only_no_cycle
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/table_ranks_test.sh $<TARGET_FILE:tirandelle_table>
          ${PROJECT_SOURCE_DIR}/table)
set_tests_properties(table_layers.calls_go_down_the_ranks_only_no_cycle PROPERTIES TIMEOUT 30)

# The rules of a fight against a reference model written from combat(6):
# thousands of random sequences at fixed seeds, undo through the database.
toolkit_add_test(combat_model_test SOURCES combat_model_test.cpp LIBS tirandelle_table TIMEOUT 120)
