# SPDX-License-Identifier: MIT
# Text unit: the conversions, the substring and cutting helpers, the line readers.
toolkit_add_fuzzer(text_convert_fuzz text_convert_fuzz.cpp)
toolkit_add_fuzzer(text_index_fuzz text_index_fuzz.cpp)
toolkit_add_fuzzer(text_lines_fuzz text_lines_fuzz.cpp)
