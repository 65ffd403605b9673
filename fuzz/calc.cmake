# SPDX-License-Identifier: MIT
# The expression evaluator on arbitrary bytes, held to the frozen copy of its
# first version that the tests use too.
toolkit_add_fuzzer(calc_fuzz calc_fuzz.cpp INCLUDES ${PROJECT_SOURCE_DIR}/tests)
