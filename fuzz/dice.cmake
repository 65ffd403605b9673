# SPDX-License-Identifier: MIT
# Dice formulas: the parser on arbitrary bytes, and what it accepts rolled.
toolkit_add_fuzzer(dice_fuzz dice_fuzz.cpp)
