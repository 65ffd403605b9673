# SPDX-License-Identifier: MIT
# Start-up of the dice program, interleaved run by run with a C program that
# does the same input and output, rolldice and /bin/true
# (bench/run-app-bench installs rolldice when missing).
add_executable(app_c_peer app_c_peer.c)
set_target_properties(app_c_peer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
toolkit_add_bench(app_bench SOURCES app_bench.cpp LIBS util)
add_dependencies(app_bench tirandelle app_c_peer)
target_compile_definitions(app_bench PRIVATE TIRANDELLE_PATH="$<TARGET_FILE:tirandelle>"
                                             C_PEER_PATH="$<TARGET_FILE:app_c_peer>")
