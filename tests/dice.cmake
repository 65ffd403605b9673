# Dice formulas in process: grammar, draws, fixed-seed lines, statistics and
# distributions.  Portable: the Windows suite runs it under Wine too, where
# the same seeds must give the same lines.
toolkit_add_test(dice_test SOURCES dice_test.cpp TIMEOUT 120)
