# SPDX-License-Identifier: MIT
# Installation and packaging, checked as a packager, a player and a tool
# author meet them.  The packages are made once (package.make_packages) into
# package-test/debs of the build tree; the tests that read them wait for it.
set(TOOLKIT_CONSUMER_FLAGS "")
if(TIRANDELLE_SANITIZE)
  set(TOOLKIT_CONSUMER_FLAGS "-fsanitize=address,undefined")
endif()
set(package_dir ${PROJECT_BINARY_DIR}/package-test/debs)
set(package_scripts ${CMAKE_CURRENT_SOURCE_DIR}/package)

set(package_build ${PROJECT_BINARY_DIR}/package-test/build)
add_test(NAME package.make_packages
         COMMAND ${package_scripts}/make-packages.sh ${PROJECT_SOURCE_DIR} ${package_dir} ${package_build}
                 -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
# A whole optimised build of the toolkit and the programs.
set_tests_properties(package.make_packages PROPERTIES TIMEOUT 900 FIXTURES_SETUP debian_packages SKIP_RETURN_CODE 77)

# The same build packed again, later, under another umask and time zone,
# gives the same bytes.  (tools/check-reproducible builds twice from the
# start, in two folders.)
add_test(NAME package.packing_again_gives_the_same_bytes
         COMMAND ${package_scripts}/repack-test.sh ${package_dir} ${package_build})
set_tests_properties(package.packing_again_gives_the_same_bytes PROPERTIES
  TIMEOUT 300 FIXTURES_REQUIRED debian_packages SKIP_RETURN_CODE 77)

# The player's package away from its build: unpacked into a root of its
# own, the package's build folder moved aside, every program run from there.
# Holds that folder, which the repacking test reads.
add_test(NAME package.players_package_works_away_from_its_build
         COMMAND ${package_scripts}/away-test.sh ${package_dir} ${package_build} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
set_tests_properties(package.players_package_works_away_from_its_build PROPERTIES
  TIMEOUT 120 FIXTURES_REQUIRED debian_packages SKIP_RETURN_CODE 77 RESOURCE_LOCK package_build)
set_tests_properties(package.packing_again_gives_the_same_bytes PROPERTIES RESOURCE_LOCK package_build)

add_test(NAME package.lintian_finds_no_error_or_warning COMMAND ${package_scripts}/lintian.sh ${package_dir})
set_tests_properties(package.lintian_finds_no_error_or_warning PROPERTIES
  TIMEOUT 300 FIXTURES_REQUIRED debian_packages SKIP_RETURN_CODE 77)

add_test(NAME package.consumer_builds_against_development_package
         COMMAND ${package_scripts}/consumer-test.sh --deb ${package_dir} ${package_scripts} "${TOOLKIT_CONSUMER_FLAGS}")
set_tests_properties(package.consumer_builds_against_development_package PROPERTIES
  TIMEOUT 400 FIXTURES_REQUIRED debian_packages SKIP_RETURN_CODE 77)

# The same consumers against this build tree's own install of the
# development files (cmake --install BUILD --component dev --prefix DIR).
add_test(NAME package.consumer_builds_against_build_tree_install
         COMMAND sh -c [[
           prefix=$(mktemp -d) && trap 'rm -rf "$prefix"' EXIT &&
           cmake --install "$0" --component dev --prefix "$prefix" >/dev/null &&
           "$1/consumer-test.sh" --prefix "$prefix" "$1" "$2"]]
         ${PROJECT_BINARY_DIR} ${package_scripts} "${TOOLKIT_CONSUMER_FLAGS}")
set_tests_properties(package.consumer_builds_against_build_tree_install PROPERTIES TIMEOUT 400)

add_test(NAME package.embeds_as_toolkit_alone_with_add_subdirectory
         COMMAND ${package_scripts}/embed-test.sh ${PROJECT_SOURCE_DIR} ${package_scripts} "${TOOLKIT_CONSUMER_FLAGS}")
set_tests_properties(package.embeds_as_toolkit_alone_with_add_subdirectory PROPERTIES TIMEOUT 600)

add_test(NAME package.man_pages_launchers_and_icons_are_valid
         COMMAND ${package_scripts}/check-docs.sh ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
set_tests_properties(package.man_pages_launchers_and_icons_are_valid PROPERTIES TIMEOUT 180)

# The programs carry no C++ runtime that sets itself up at each start, and
# (with the runtime linked in, as outside sanitizer builds) need nothing but
# the C library.
set(runtime_option "")
if(NOT TIRANDELLE_SANITIZE AND NOT TIRANDELLE_FUZZ)
  set(runtime_option --static-runtime)
endif()
add_test(NAME package.programs_start_without_cxx_runtime_setup
         COMMAND ${package_scripts}/check-runtime.sh ${runtime_option} $<TARGET_FILE:tirandelle> $<TARGET_FILE:calculette> $<TARGET_FILE:lancer>)
set_tests_properties(package.programs_start_without_cxx_runtime_setup PROPERTIES TIMEOUT 60)

# The packages' contents, and the installed programs at work.  Declared
# here rather than with toolkit_add_test: its tests wait for the packages.
add_executable(package_test package_test.cpp)
target_link_libraries(package_test PRIVATE testsupport GTest::gtest_main)
target_compile_definitions(package_test PRIVATE PACKAGE_DIR="${package_dir}" PROJECT_VERSION="${PROJECT_VERSION}"
                                                MULTIARCH="${CMAKE_LIBRARY_ARCHITECTURE}")
add_dependencies(package_test tirandelle calculette lancer combat)
gtest_discover_tests(package_test
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED debian_packages)

# The README's screenshot script: the real window on a virtual display.
add_test(NAME package.screenshot_script_captures_the_window
         COMMAND sh -c "\"$0\" \"$1\" \"$2\" && file \"$2\" | grep -q 'PNG image data'"
                 ${PROJECT_SOURCE_DIR}/tools/make-screenshot $<TARGET_FILE:tirandelle>
                 ${CMAKE_CURRENT_BINARY_DIR}/screenshot-test.png)
set_tests_properties(package.screenshot_script_captures_the_window PROPERTIES TIMEOUT 90)

# One script installs the Debian packages that the project's scripts need;
# every other script asks it for its group instead of installing on its own.
add_test(NAME package.one_script_installs_missing_debian_packages
  COMMAND sh -c [[
    cd "$0" && found=$(grep -rlE 'apt(-get)? +(-[^ ]+ +)*install|dpkg-query +-W' tools bench cmake .ci tests/package | sort) &&
    [ "$found" = tools/install-test-deps ] || { echo "installing packages: ${found:-nothing found}"; exit 1; }]]
    ${PROJECT_SOURCE_DIR})
set_tests_properties(package.one_script_installs_missing_debian_packages PROPERTIES TIMEOUT 30)

# Every source file says its licence (an SPDX line in its first lines), the
# installed header included; the message says what to add to a new file.
add_test(NAME package.every_source_file_states_its_licence
         COMMAND ${package_scripts}/check-spdx.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(package.every_source_file_states_its_licence PROPERTIES TIMEOUT 60)

# The options' older names (TOOLKIT_TESTS...) still set the new ones, with
# a notice, and leave no entry of their own in the cache.
add_test(NAME package.older_option_names_still_set_the_options
  COMMAND sh -c [[
    build=$(mktemp -d) && trap 'rm -rf "$build"' EXIT &&
    out=$(cmake -S "$0" -B "$build" -G Ninja -DTOOLKIT_TESTS=OFF -DTOOLKIT_WERROR=ON -DTOOLKIT_BENCH=OFF 2>&1) ||
      { echo "$out"; exit 1; }
    echo "$out" | grep -q 'TOOLKIT_TESTS is now named TIRANDELLE_TESTS' || { echo "no notice: $out"; exit 1; }
    grep -qx 'TIRANDELLE_TESTS:BOOL=OFF' "$build/CMakeCache.txt" &&
    grep -qx 'TIRANDELLE_WERROR:BOOL=ON' "$build/CMakeCache.txt" &&
    ! grep -q '^TOOLKIT_' "$build/CMakeCache.txt" || { grep -E '^(TOOLKIT|TIRANDELLE)_' "$build/CMakeCache.txt"; exit 1; }]]
    ${PROJECT_SOURCE_DIR})
set_tests_properties(package.older_option_names_still_set_the_options PROPERTIES TIMEOUT 120)
