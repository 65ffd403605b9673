# Start-to-exit time and peak memory of the dice program, side by side with
# rolldice and /bin/true (bench/run-app-bench installs rolldice when missing).
toolkit_add_bench(app_bench SOURCES app_bench.cpp LIBS util)
add_dependencies(app_bench tirandelle)
target_compile_definitions(app_bench PRIVATE TIRANDELLE_PATH="$<TARGET_FILE:tirandelle>")
