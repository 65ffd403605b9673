# SPDX-License-Identifier: MIT
# combat's command reader and rules, and the table's TOML readers, on
# arbitrary bytes.  The table's library is not in the Windows build.
if(NOT WIN32)
  toolkit_add_fuzzer(table_fuzz table_fuzz.cpp)
  if(TOOLKIT_FUZZ)
    target_link_libraries(table_fuzz PRIVATE tirandelle_table)
  else()
    target_link_libraries(table_fuzz_replay PRIVATE tirandelle_table)
  endif()
endif()
