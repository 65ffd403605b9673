# Installation and packaging, checked as a tool author and a player meet them.
set(TOOLKIT_CONSUMER_FLAGS "")
if(TOOLKIT_SANITIZE)
  set(TOOLKIT_CONSUMER_FLAGS "-fsanitize=address,undefined")
endif()
add_test(NAME package.consumer_builds_against_installed_toolkit
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/package/consumer-test.sh
                 ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/package/consumer "${TOOLKIT_CONSUMER_FLAGS}")
set_tests_properties(package.consumer_builds_against_installed_toolkit PROPERTIES TIMEOUT 180)

add_test(NAME package.man_pages_and_launchers_are_valid
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/package/check-docs.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(package.man_pages_and_launchers_are_valid PROPERTIES TIMEOUT 60)

toolkit_add_test(package_test SOURCES package_test.cpp DEPENDS tirandelle TIMEOUT 240)
target_compile_definitions(package_test PRIVATE PROJECT_BINARY_DIR="${PROJECT_BINARY_DIR}")
