# SPDX-License-Identifier: MIT
# What the six programs share (app/suite): --help, --version, an unknown
# option refused, output in the locale's character set.
toolkit_add_test(suite_test SOURCES suite_test.cpp DEPENDS tirandelle calculette lancer combat armes attaque)
target_compile_definitions(suite_test PRIVATE
  PROGRAMS_DIR="$<TARGET_FILE_DIR:tirandelle>" PROJECT_VERSION="${PROJECT_VERSION}"
  DONNEES_EXEMPLE="${PROJECT_SOURCE_DIR}/share/tirandelle")

# Their bash completion, run by bash against their --help.
add_test(NAME suite.bash_completion_offers_each_programs_options
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/completion_test.sh ${PROJECT_SOURCE_DIR}/share/bash-completion/tirandelle
                 $<TARGET_FILE_DIR:tirandelle>)
set_tests_properties(suite.bash_completion_offers_each_programs_options PROPERTIES TIMEOUT 60)

# The README's examples, each "$ command" with its output, run in order in
# a fresh table folder with the programs of this build.  Debian's python3
# first (its python3-jsonschema serves the schema test below).
find_program(TIRANDELLE_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(TIRANDELLE_PYTHON3 NAMES python3 REQUIRED)
add_test(NAME suite.readme_examples_print_what_the_readme_shows
         COMMAND ${TIRANDELLE_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/readme_examples.py ${PROJECT_SOURCE_DIR}/README.md
                 $<TARGET_FILE_DIR:tirandelle>)
set_tests_properties(suite.readme_examples_print_what_the_readme_shows PROPERTIES TIMEOUT 120)

# Every kind of --json answer against its JSON Schema (share/tirandelle/schemas).
add_test(NAME suite.json_answers_match_their_schemas
         COMMAND ${TIRANDELLE_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/json_schemas_test.py
                 ${PROJECT_SOURCE_DIR}/share/tirandelle/schemas $<TARGET_FILE_DIR:tirandelle>)
set_tests_properties(suite.json_answers_match_their_schemas PROPERTIES TIMEOUT 120)
