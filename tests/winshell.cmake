# SPDX-License-Identifier: MIT
# Windows shell helpers.  On Linux: the reading of scratch files of the form
# the command shell writes, and the operations' Linux behaviour.  In the
# Windows build (run under Wine): the operations against the real command
# shell, the platform layer that they and the rest of the toolkit stand on,
# and the code page switch in a real console.
if(WIN32)
  toolkit_add_test(winshell_windows_test
    SOURCES winshell_windows_test.cpp winshell_platform_test.cpp
    TIMEOUT 60)
  # The platform layer's Windows declarations, which the toolkit finds on
  # its own include path.
  target_include_directories(winshell_windows_test PRIVATE ${PROJECT_SOURCE_DIR}/toolkit/detail/win_posix)

  # Wine gives a program a console when it starts on a terminal: script(1)
  # makes one, and passes the probe's exit status on.
  toolkit_add_test_program(winshell_console_probe winshell_console_probe.cpp)
  add_test(NAME winshell_console.code_page_switches_silently
    COMMAND script -qec "'${TOOLKIT_WINE}' '$<TARGET_FILE:winshell_console_probe>'" /dev/null)
  set_tests_properties(winshell_console.code_page_switches_silently PROPERTIES
    ENVIRONMENT "WINEPREFIX=${TOOLKIT_WINE_PREFIX};WINEDEBUG=-all"
    TIMEOUT 60 FIXTURES_REQUIRED wine)
else()
  toolkit_add_test(winshell_test SOURCES winshell_test.cpp TIMEOUT 30)
endif()
