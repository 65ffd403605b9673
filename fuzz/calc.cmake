# The expression evaluator on arbitrary bytes.
toolkit_add_fuzzer(calc_fuzz calc_fuzz.cpp)
