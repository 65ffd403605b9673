# SPDX-License-Identifier: MIT
# combat's table: the cost of a command, and of undoing one, in a new fight
# and in a fight with 10,000 commands behind it, side by side.
if(NOT WIN32)
  toolkit_add_bench(table_bench SOURCES table_bench.cpp LIBS tirandelle_table)
  target_link_libraries(table_bench PRIVATE toolkit_warnings)
  # The table set up as the tests set it up.
  target_include_directories(table_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
endif()
