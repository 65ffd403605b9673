# SPDX-License-Identifier: MIT
# Text unit: display and character set conversions, substrings, stream lines;
# and the fatal error report, which ends the process and is run in a child.
# In the Windows build (run under Wine): the conversion for each console
# code page, and what a real console shows of the toolkit's texts.
if(WIN32)
  toolkit_add_test(text_windows_test SOURCES text_windows_test.cpp TIMEOUT 60)

  # Wine gives a program a console when it starts on a terminal: script(1)
  # makes one, and passes the probe's exit status on.
  toolkit_add_test_program(text_console_probe text_console_probe.cpp)
  add_test(NAME text_console.texts_show_in_each_code_page
    COMMAND script -qec "'${TOOLKIT_WINE}' '$<TARGET_FILE:text_console_probe>'" /dev/null)
  add_test(NAME text_console.fatal_message_shows_in_the_code_page
    COMMAND script -qec "'${TOOLKIT_WINE}' '$<TARGET_FILE:text_console_probe>' erreur" /dev/null)
  set_tests_properties(text_console.texts_show_in_each_code_page text_console.fatal_message_shows_in_the_code_page
    PROPERTIES
    ENVIRONMENT "WINEPREFIX=${TOOLKIT_WINE_PREFIX};WINEDEBUG=-all"
    TIMEOUT 90 FIXTURES_REQUIRED wine)
  return()
endif()

toolkit_add_test_program(text_index_driver text_index_driver.cpp)
toolkit_add_test_program(text_lines_driver text_lines_driver.cpp)
toolkit_add_test_program(erreur_driver erreur_driver.cpp)
toolkit_add_test(text_test
  SOURCES text_cut_test.cpp text_convert_test.cpp text_lines_test.cpp console_error_test.cpp
  LIBS toolkit_test_seams
  DEPENDS text_index_driver text_lines_driver erreur_driver
  TIMEOUT 30)

# The toolkit's units and internal pieces call one another one way only: no
# cycle, no unit calling another unit, no piece calling up into a unit.
add_test(NAME toolkit_layers.calls_go_down_only_no_unit_calls_another
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/unit_layers_test.sh $<TARGET_FILE:tirandelle::toolkit>
          ${PROJECT_SOURCE_DIR}/toolkit)
set_tests_properties(toolkit_layers.calls_go_down_only_no_unit_calls_another PROPERTIES TIMEOUT 30)

# What differs between platforms lives in the files CMake chooses by
# platform; no shared source of the toolkit asks which system it is built
# for.  A reading of the sources, the same for every build: run once, by
# the Linux suite.
if(NOT WIN32)
  add_test(NAME toolkit_layers.only_per_platform_files_ask_which_system
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/platform_seam_test.sh ${PROJECT_SOURCE_DIR}/toolkit)
  set_tests_properties(toolkit_layers.only_per_platform_files_ask_which_system PROPERTIES TIMEOUT 30)
endif()

# Only the names the header declares leave the library.  Read with the
# host's nm from an ELF archive: the Windows build's archive names its
# symbols in its own way, and its names are the same code's.
if(NOT WIN32)
  add_test(NAME toolkit_symbols.only_declared_names_leave_the_library
    COMMAND ${CMAKE_COMMAND} -E env CC=${CMAKE_CXX_COMPILER}
            bash ${CMAKE_CURRENT_SOURCE_DIR}/exported_names_test.sh $<TARGET_FILE:tirandelle::toolkit>
            ${PROJECT_SOURCE_DIR}/toolkit/toolkit.h)
  set_tests_properties(toolkit_symbols.only_declared_names_leave_the_library PROPERTIES TIMEOUT 30)

  # The tests' seams replace platform calls at link time and never ship.
  add_test(NAME toolkit_symbols.no_test_seam_in_the_library
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/test_seams_test.sh $<TARGET_FILE:tirandelle::toolkit>
            "$<TARGET_OBJECTS:toolkit_test_seams>")
  set_tests_properties(toolkit_symbols.no_test_seam_in_the_library PROPERTIES TIMEOUT 30)
endif()

# The display rule in the manual page is the conversion's own: each byte
# range the page names is held against what the conversion does with it.
# The page is the same for every build: checked on Linux only.
toolkit_add_test(text_display_rule_doc_test SOURCES text_display_rule_doc_test.cpp TIMEOUT 30)
target_compile_definitions(text_display_rule_doc_test PRIVATE MAN_DIR="${PROJECT_SOURCE_DIR}/share/man")
