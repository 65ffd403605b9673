# Installation and packaging, checked as a tool author and a player meet them.
set(TOOLKIT_CONSUMER_FLAGS "")
if(TOOLKIT_SANITIZE)
  set(TOOLKIT_CONSUMER_FLAGS "-fsanitize=address,undefined")
endif()
add_test(NAME package.consumer_builds_against_installed_toolkit
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/package/consumer-test.sh
                 ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/package/consumer "${TOOLKIT_CONSUMER_FLAGS}")
set_tests_properties(package.consumer_builds_against_installed_toolkit PROPERTIES TIMEOUT 180)
