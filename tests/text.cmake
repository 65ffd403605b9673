# Text unit: display and character set conversions, substrings, stream lines;
# and the fatal error report, which ends the process and is run in a child.
toolkit_add_test_program(text_index_driver text_index_driver.cpp)
toolkit_add_test_program(text_lines_driver text_lines_driver.cpp)
toolkit_add_test_program(erreur_driver erreur_driver.cpp)
toolkit_add_test(text_test
  SOURCES text_cut_test.cpp text_convert_test.cpp text_lines_test.cpp console_error_test.cpp
  DEPENDS text_index_driver text_lines_driver erreur_driver
  TIMEOUT 30)
