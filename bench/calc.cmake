# SPDX-License-Identifier: MIT
# The expression evaluator beside muparser and bc -l.  Both are comparisons
# only, never dependencies of the toolkit: bench/run-calc-bench installs them
# when missing, and the benchmark is built without whichever is absent.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(MUPARSER QUIET IMPORTED_TARGET muparser)
endif()
find_program(CALC_BENCH_BC bc)

if(MUPARSER_FOUND)
  toolkit_add_bench(calc_bench SOURCES calc_bench.cpp LIBS PkgConfig::MUPARSER)
  target_compile_definitions(calc_bench PRIVATE CALC_BENCH_MUPARSER=1)
else()
  message(STATUS "calc_bench: muparser not found, measured without it")
  toolkit_add_bench(calc_bench SOURCES calc_bench.cpp)
endif()
if(CALC_BENCH_BC)
  target_compile_definitions(calc_bench PRIVATE CALC_BENCH_BC="${CALC_BENCH_BC}")
else()
  message(STATUS "calc_bench: bc not found, measured without it")
endif()
target_link_libraries(calc_bench PRIVATE toolkit_warnings)
