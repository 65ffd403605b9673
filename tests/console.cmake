# SPDX-License-Identifier: MIT
# Console unit: the terminal window relaunch (the plan handed to the
# terminal programs, the ways without a window, and a real xterm on a
# virtual display under every login shell) and the title banner.
# The driver takes shorter relaunch waits from a test-only object of its
# own, listed before the library on the link line.
toolkit_add_test_program(console_relaunch_driver console_relaunch_driver.cpp relaunch_delays_for_tests.cpp)
toolkit_add_test_program(console_titre_driver console_titre_driver.cpp)
toolkit_add_test(console_plan_test
  SOURCES console_plan_test.cpp
  DEPENDS console_relaunch_driver
  TIMEOUT 30)
toolkit_add_test(console_relaunch_test
  SOURCES console_relaunch_test.cpp
  DEPENDS console_relaunch_driver tirandelle
  TIMEOUT 60)
target_compile_definitions(console_relaunch_test PRIVATE TIRANDELLE_PATH="$<TARGET_FILE:tirandelle>")
toolkit_add_test(console_titre_test
  SOURCES console_titre_test.cpp
  DEPENDS console_titre_driver
  TIMEOUT 30)
toolkit_add_test(console_xterm_test
  SOURCES console_xterm_test.cpp
  DEPENDS console_relaunch_driver tirandelle
  TIMEOUT 180)
target_compile_definitions(console_xterm_test PRIVATE TIRANDELLE_PATH="$<TARGET_FILE:tirandelle>")
# The relaunch's waits as shipped: the library defines them and carries no
# setter; only the driver, through its test-only object, can shorten them.
add_test(NAME console_relaunch.waits_have_no_switch_in_the_shipped_library
  COMMAND bash -c [=[
    set -eu
    defined() { nm -C --defined-only "$1" | grep -cE " T toolkit::detail::$2\\(" || true; }
    for f in notice_lifetime late_window_grace; do
      [ "$(defined "$0" $f)" = 1 ] || { echo "the library lacks $f"; exit 1; }
      [ "$(defined "$0" set_$f)" = 0 ] || { echo "the library carries set_$f"; exit 1; }
    done
    echo "the library's relaunch waits have no setter"]=] $<TARGET_FILE:tirandelle::toolkit>)
set_tests_properties(console_relaunch.waits_have_no_switch_in_the_shipped_library PROPERTIES TIMEOUT 30)
# The French texts of system errors and the check of a tool's output.
toolkit_add_test_program(sortie_driver sortie_driver.cpp)
toolkit_add_test(console_output_test
  SOURCES console_output_test.cpp
  DEPENDS sortie_driver
  TIMEOUT 30)
