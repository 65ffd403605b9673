# SPDX-License-Identifier: MIT
# The table's library on arbitrary bytes: combat's command reader and rules
# and the table's TOML readers (table_fuzz); attaque's and armes's line
# readers, attacks rolled, the weapons file and damage formulas
# (attaque_fuzz).  The table's library is not in the Windows build.
if(NOT WIN32)
  # table_fuzz fights with the tests' roster (tests/support).
  toolkit_add_fuzzer(table_fuzz table_fuzz.cpp LIBS tirandelle_table INCLUDES ${PROJECT_SOURCE_DIR}/tests/support)
  toolkit_add_fuzzer(attaque_fuzz attaque_fuzz.cpp LIBS tirandelle_table)
endif()
