# SPDX-License-Identifier: MIT
toolkit_add_test(random_test SOURCES random_test.cpp LIBS toolkit_test_seams)
