# SPDX-License-Identifier: MIT
# Dice formulas in process: grammar, draws, fixed-seed lines, statistics and
# distributions.  Portable: the Windows suite runs it under Wine too, where
# the same seeds must give the same lines.
toolkit_add_test(dice_test SOURCES dice_test.cpp TIMEOUT 120)

# The lancer program itself under Wine: the same seed rolls the same dice as
# on Linux (the line ends may be CR LF there).
if(WIN32)
  add_test(NAME windows_app.lancer_rolls_a_seed_like_linux
    COMMAND sh -c "exec \"$@\" </dev/null" sh ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:lancer>
            --graine 4 4d6kh3 2d20kh1)
  set_tests_properties(windows_app.lancer_rolls_a_seed_like_linux PROPERTIES
    PASS_REGULAR_EXPRESSION "^4d6kh3 : [(]2[)] 6 3 6 = 15\r?\n2d20kh1 : [(]5[)] 13 = 13\r?\n$"
    TIMEOUT 60 FIXTURES_REQUIRED wine)
endif()

# The exact law of formulas against laws worked out by enumeration, and
# the rolls against those laws.
toolkit_add_test(dice_law_test SOURCES dice_law_test.cpp TIMEOUT 240)

# The notation's table in the manual pages is the dice unit's own: each page
# carries, between its markers, exactly the lines des_grammaire gives.  The
# pages are the same for every build: checked on Linux only, where the
# source folder's path reads as it is.
if(NOT WIN32)
  toolkit_add_test(dice_grammar_test SOURCES dice_grammar_test.cpp TIMEOUT 30)
  target_compile_definitions(dice_grammar_test PRIVATE MAN_DIR="${PROJECT_SOURCE_DIR}/share/man")
endif()
