# The dice program itself, end to end.
toolkit_add_test(app_test SOURCES app_test.cpp DEPENDS tirandelle)
target_compile_definitions(app_test PRIVATE TIRANDELLE_PATH="$<TARGET_FILE:tirandelle>")
