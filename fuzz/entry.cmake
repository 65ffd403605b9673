# SPDX-License-Identifier: MIT
# The line editor fed with random key streams from a pipe.
toolkit_add_fuzzer(entry_editor_fuzz entry_editor_fuzz.cpp)
