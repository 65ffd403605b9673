# SPDX-License-Identifier: MIT
# Dice: the draws, a roll, a line written, and lancer's whole print path of
# a million dice (bench/run-lancer-bench also times the program itself
# beside rolldice).
toolkit_add_bench(dice_bench SOURCES dice_bench.cpp)
target_link_libraries(dice_bench PRIVATE toolkit_warnings)
