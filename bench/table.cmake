# SPDX-License-Identifier: MIT
# combat's table: the cost of a command, of undoing one, and of a command as
# one run of the program makes it (the database opened for it), in a new
# fight and with 10,000 and 100,000 commands behind it, side by side.
if(NOT WIN32)
  toolkit_add_bench(table_bench SOURCES table_bench.cpp LIBS tirandelle_table)
  target_link_libraries(table_bench PRIVATE toolkit_warnings)
  # The table set up as the tests set it up.
  target_include_directories(table_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
endif()
