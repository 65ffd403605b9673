# Windows shell helpers.  On Linux: the reading of scratch files of the form
# the command shell writes, and the operations' Linux behaviour.  In the
# Windows build (run under Wine): the operations against the real command
# shell, and the platform layer they and the rest of the toolkit stand on.
if(WIN32)
  toolkit_add_test(winshell_windows_test
    SOURCES winshell_windows_test.cpp winshell_platform_test.cpp
    TIMEOUT 60)
else()
  toolkit_add_test(winshell_test SOURCES winshell_test.cpp TIMEOUT 30)
endif()
