# Console unit: the terminal window relaunch (the plan handed to xterm, the
# ways without xterm, and a real xterm on a virtual display) and the title
# banner.
toolkit_add_test_program(console_relaunch_driver console_relaunch_driver.cpp)
toolkit_add_test_program(console_titre_driver console_titre_driver.cpp)
toolkit_add_test(console_plan_test
  SOURCES console_plan_test.cpp
  DEPENDS console_relaunch_driver
  TIMEOUT 30)
