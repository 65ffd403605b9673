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
