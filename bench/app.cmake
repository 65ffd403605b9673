# SPDX-License-Identifier: MIT
# Start-up of the dice program, interleaved run by run with a C program that
# does the same input and output, rolldice and /bin/true
# (bench/run-app-bench installs rolldice when missing).
add_executable(app_c_peer app_c_peer.c)
set_target_properties(app_c_peer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
toolkit_add_bench(app_bench SOURCES app_bench.cpp LIBS util)

# The same program linked the ways a distribution might link it, for the
# README's choice of a static library: the C++ runtime shared (the toolkit
# still static), and the toolkit itself a shared library (which brings the
# shared C++ runtime with it), built from the same objects.
add_executable(tirandelle_shared_runtime ${PROJECT_SOURCE_DIR}/app/tirandelle.cpp)
target_link_libraries(tirandelle_shared_runtime PRIVATE tirandelle::toolkit)
add_library(tirandelle_toolkit_shared SHARED $<TARGET_OBJECTS:tirandelle_toolkit>)
target_link_libraries(tirandelle_toolkit_shared PRIVATE m)
set_target_properties(tirandelle_toolkit_shared PROPERTIES LINKER_LANGUAGE CXX
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
add_executable(tirandelle_shared_toolkit ${PROJECT_SOURCE_DIR}/app/tirandelle.cpp)
target_include_directories(tirandelle_shared_toolkit PRIVATE ${PROJECT_SOURCE_DIR}/toolkit)
target_link_libraries(tirandelle_shared_toolkit PRIVATE tirandelle_toolkit_shared)
set_target_properties(tirandelle_shared_runtime tirandelle_shared_toolkit PROPERTIES
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

add_dependencies(app_bench tirandelle app_c_peer tirandelle_shared_runtime tirandelle_shared_toolkit)
target_compile_definitions(app_bench PRIVATE TIRANDELLE_PATH="$<TARGET_FILE:tirandelle>"
                                             C_PEER_PATH="$<TARGET_FILE:app_c_peer>"
                                             SHARED_RUNTIME_PATH="$<TARGET_FILE:tirandelle_shared_runtime>"
                                             SHARED_TOOLKIT_PATH="$<TARGET_FILE:tirandelle_shared_toolkit>")
