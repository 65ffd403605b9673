# SPDX-License-Identifier: MIT
# The test suite of the Windows build, included by tests/CMakeLists.txt in
# its place.  GoogleTest is compiled from Debian's source package by the
# cross compiler; the fragments' tests run under Wine (the emulator set by
# the toolchain file), each as its own CTest test with its own timeout.
# Only the fragments listed here have Windows tests: the others drive
# programs through POSIX pseudo-terminals, which Windows lacks.
set(TOOLKIT_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows build")
if(NOT EXISTS ${TOOLKIT_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${TOOLKIT_GTEST_SOURCE}: install Debian's googletest package")
endif()
if(NOT CMAKE_CROSSCOMPILING_EMULATOR AND CMAKE_CROSSCOMPILING)
  message(WARNING "Wine was not found: the Windows tests build but cannot run (tools/run-windows-tests installs it)")
endif()

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${TOOLKIT_GTEST_SOURCE} ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

include(GoogleTest)

# Wine around the tests (cmake/wine-session.sh): the first start makes the
# prefix, which takes tens of seconds, in a test of its own, before and
# outside the timeouts of the real tests; one Wine server then stays up for
# the whole run and goes with the last test.
set(wine_session sh ${PROJECT_SOURCE_DIR}/cmake/wine-session.sh)
set(wine_log ${CMAKE_BINARY_DIR}/wine-session.log)
add_test(NAME wine_start COMMAND ${wine_session} start ${TOOLKIT_WINE} ${TOOLKIT_WINESERVER} ${wine_log})
add_test(NAME wine_stop COMMAND ${wine_session} stop ${TOOLKIT_WINE} ${TOOLKIT_WINESERVER} ${wine_log})
set_tests_properties(wine_start wine_stop PROPERTIES
  ENVIRONMENT "WINEPREFIX=${TOOLKIT_WINE_PREFIX};WINEDEBUG=-all")
set_tests_properties(wine_start PROPERTIES TIMEOUT 300 FIXTURES_SETUP wine)
set_tests_properties(wine_stop PROPERTIES TIMEOUT 30 FIXTURES_CLEANUP wine)

# toolkit_add_test(NAME SOURCES ... [LIBS ...] [DEPENDS ...] [TIMEOUT s]):
# the same interface as in the Linux suite.  The tests are found by reading
# the sources, so the build never needs Wine.
function(toolkit_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;DEPENDS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 60)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE toolkit::toolkit GTest::gtest_main toolkit_warnings ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/toolkit)
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  gtest_add_tests(TARGET ${name} SOURCES ${ARG_SOURCES}
                  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} TEST_LIST added)
  set_tests_properties(${added} PROPERTIES TIMEOUT ${ARG_TIMEOUT} FIXTURES_REQUIRED wine)
endfunction()

# toolkit_add_test_program comes from tests/CMakeLists.txt, shared by both suites.

foreach(unit text winshell dice)
  include(${CMAKE_CURRENT_SOURCE_DIR}/${unit}.cmake)
endforeach()

# The dice program itself, under Wine, at end of input: ten results on one
# line, the line break (CR LF or LF), then the pause.  CMake's expressions
# allow no more than nine groups: the range of each result is checked by
# the generator's tests.
string(REPEAT "[1-9][0-9]?  " 10 ten_results)
add_test(NAME windows_app.tirandelle_rolls_ten_dice
  COMMAND sh -c "exec \"$@\" </dev/null" sh ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:tirandelle>)
set_tests_properties(windows_app.tirandelle_rolls_ten_dice PROPERTIES
  PASS_REGULAR_EXPRESSION "^${ten_results}..?[.][.][.]"
  TIMEOUT 60 FIXTURES_REQUIRED wine)
