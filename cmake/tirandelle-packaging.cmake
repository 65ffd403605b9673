# SPDX-License-Identifier: MIT
# Install rules of the development files and the documents, and the two
# Debian packages made by one cpack run:
#   tirandelle                 (component games, section games): the programs
#                              in /usr/games, their man pages, launchers,
#                              AppStream files and icon, the suite's data;
#   libtirandelle-toolkit-dev  (component dev, section libdevel): the header,
#                              the static library in the multiarch folder, the
#                              CMake package, the pkg-config file, the section 3
#                              man pages and the example tools.
# tools/make-debs OUTPUT_FOLDER makes them as Debian does (its build flags,
# a build of their own); cpack --config BUILD/CPackConfig.cmake -B
# OUTPUT_FOLDER packs any build tree as it is.
set(TIRANDELLE_GAMES_PACKAGE tirandelle)
set(TIRANDELLE_DEV_PACKAGE libtirandelle-toolkit-dev)

# The maintainer named in the packages: the packager's own name and address
# as Debian's tools take them (DEBFULLNAME, DEBEMAIL) when set at the first
# configuration, otherwise the project's.
if(DEFINED ENV{DEBEMAIL} AND DEFINED ENV{DEBFULLNAME})
  set(maintainer_default "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(maintainer_default "Tirandelle developers <devel@tirandelle.org>")
endif()
set(TIRANDELLE_MAINTAINER "${maintainer_default}" CACHE STRING
    "Maintainer of the Debian packages, as \"Name <address>\"")
if(NOT TIRANDELLE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "TIRANDELLE_MAINTAINER must read \"Name <address>\", not \"${TIRANDELLE_MAINTAINER}\"")
endif()

# ---------------------------------------------------------------------------
# Development files: the library, header and CMake package come with the
# toolkit (toolkit/CMakeLists.txt), which an embedding project installs too.
# ---------------------------------------------------------------------------
# The same targets from the build tree, for tools built beside this one.
export(EXPORT tirandelle-toolkit-targets NAMESPACE tirandelle::
       FILE ${PROJECT_BINARY_DIR}/tirandelle-toolkit-targets.cmake)

file(RELATIVE_PATH TOOLKIT_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
configure_file(cmake/tirandelle-toolkit.pc.in ${PROJECT_BINARY_DIR}/tirandelle-toolkit.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tirandelle-toolkit.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# Every section 3 page of share/man, and every page that only points to
# another (".so" or a symbolic link): a new page needs no line here.  Their
# names end in the suffix 3tirandelle, as Debian's libraries give theirs
# (getch.3ncurses, for one): man 3tirandelle NAME always finds ours, man 3
# NAME finds it too where no other package has the name, and no page of
# ours takes the place of another package's.  A page named NAME.3 is not
# installed: the documentation test says how to rename it.
file(GLOB toolkit_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/share/man/*.3tirandelle)
tirandelle_install_man(dev ${toolkit_pages})

# The example tools, as they stand in examples/: a new one is a new file.
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${TIRANDELLE_DEV_PACKAGE}/examples
        COMPONENT dev)

# ---------------------------------------------------------------------------
# The player's package: the launchers' icon, the pages of the files that
# players edit (section 5) and of overviews (section 7), and the suite's
# data under share/tirandelle, all without a line each.  The programs, their
# man pages, launchers and AppStream files come with tirandelle_add_game.
# ---------------------------------------------------------------------------
install(DIRECTORY share/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT games)
# lintian's overrides, each with its reason.
install(FILES share/lintian/overrides/tirandelle DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT games)
file(GLOB games_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/share/man/*.[57])
tirandelle_install_man(games ${games_pages})
# Their French translations (man -L fr), where there is one.
file(GLOB games_pages_fr CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/share/man/fr/*.[567])
tirandelle_install_man(games ${games_pages_fr})
if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/share/tirandelle)
  install(DIRECTORY share/tirandelle/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tirandelle COMPONENT games)
endif()

# Bash completion, where bash-completion looks for it: its pkg-config
# completionsdir, taken relative to its prefix and placed under ours (the
# usual share/bash-completion/completions when bash-completion is not
# installed).  One script for the six programs, under each one's name (the
# other five names are links to it).
set(TIRANDELLE_COMPLETIONSDIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_get_variable(bash_completions bash-completion completionsdir)
  pkg_get_variable(bash_completion_prefix bash-completion prefix)
  if(bash_completions AND bash_completion_prefix AND bash_completions MATCHES "^${bash_completion_prefix}/(.+)$")
    set(TIRANDELLE_COMPLETIONSDIR ${CMAKE_MATCH_1})
  endif()
endif()
install(FILES share/bash-completion/tirandelle DESTINATION ${TIRANDELLE_COMPLETIONSDIR} COMPONENT games)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/bash-completion)
foreach(program calculette lancer combat armes attaque)
  file(CREATE_LINK tirandelle ${PROJECT_BINARY_DIR}/bash-completion/${program} SYMBOLIC)
  install(FILES ${PROJECT_BINARY_DIR}/bash-completion/${program} DESTINATION ${TIRANDELLE_COMPLETIONSDIR} COMPONENT games)
endforeach()

# Both packages: the licence as a machine-readable copyright file, and the
# changelog, whose newest entry takes this version and the release date.
configure_file(share/doc/changelog ${PROJECT_BINARY_DIR}/doc/changelog @ONLY)
set(changelog_gz ${PROJECT_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${TIRANDELLE_GZIP} ${PROJECT_BINARY_DIR}/doc/changelog ${changelog_gz}
  DEPENDS ${PROJECT_BINARY_DIR}/doc/changelog VERBATIM)
add_custom_target(changelog ALL DEPENDS ${changelog_gz})
install(FILES share/doc/copyright ${changelog_gz}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${TIRANDELLE_GAMES_PACKAGE} COMPONENT games)
install(FILES share/doc/copyright ${changelog_gz}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${TIRANDELLE_DEV_PACKAGE} COMPONENT dev)

# ---------------------------------------------------------------------------
# Debian packages (Linux only).
# ---------------------------------------------------------------------------
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL games dev)
set(CPACK_PACKAGE_NAME tirandelle)
set(CPACK_PACKAGE_VENDOR "Tirandelle developers")
set(CPACK_PACKAGE_CONTACT "${TIRANDELLE_MAINTAINER}")
# The package installs under the prefix the build was configured with
# (tools/make-debs gives /usr), the one compiled into the programs.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Each package's description below starts with its own summary line; an
# empty common summary keeps CPack from putting the project's in front.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
# Dependencies worked out from the binaries by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Both come from one source, as a Debian source package's binaries do.
set(CPACK_DEBIAN_PACKAGE_SOURCE tirandelle)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
# The archives' entries are dated from SOURCE_DATE_EPOCH (by default the
# last commit's date, fixed at configuration), and their owners are root,
# so that two builds of one commit give the same bytes.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/tirandelle-cpack-options.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} CONTENT [[
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} @TIRANDELLE_RELEASE_EPOCH@)
endif()
]] @ONLY)
# CPack writes no Multi-Arch field: each package is finished by dpkg-deb,
# which adds it to the development package and builds the archive again
# the way Debian's own are built (sorted entries, root as owner, times
# clamped to SOURCE_DATE_EPOCH).
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/tirandelle-deb-finish.cmake)
set(TIRANDELLE_DEB_MULTIARCH_SAME ${TIRANDELLE_DEV_PACKAGE})
find_program(TIRANDELLE_DPKG_DEB dpkg-deb)
set(CPACK_TIRANDELLE_DPKG_DEB "${TIRANDELLE_DPKG_DEB}")
set(CPACK_TIRANDELLE_MULTIARCH_SAME ${TIRANDELLE_DEB_MULTIARCH_SAME})

set(CPACK_DEBIAN_GAMES_PACKAGE_NAME ${TIRANDELLE_GAMES_PACKAGE})
set(CPACK_DEBIAN_GAMES_PACKAGE_SECTION games)
# The window needs xterm and the notice without it xdg-open; both are
# optional: in a terminal the programs work without either.
set(CPACK_DEBIAN_GAMES_PACKAGE_RECOMMENDS "xterm")
set(CPACK_DEBIAN_GAMES_PACKAGE_SUGGESTS "xdg-utils")
set(CPACK_DEBIAN_GAMES_DESCRIPTION "dice, calculator and fight tools for tabletop role-playing games
Console tools for the game table, in French:
 * tirandelle rolls a twenty-sided die ten times;
 * lancer rolls any dice formula (3d6+2, 4d6kh3, 10d10>=8, exploding and
   Fudge dice) and gives its exact law;
 * calculette works out formulas typed on a French AZERTY keyboard
   without Shift;
 * combat keeps a fight: initiative, turns, hit points and conditions,
   every command kept in an SQLite database and undoable;
 * armes ranks the table's weapons by their exact expected damage;
 * attaque resolves attacks by the table's rules and leaves their damage
   for combat.
Started from the Games menu, each opens its own terminal window.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${TIRANDELLE_DEV_PACKAGE})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# A tool links the library with the C++ runtime and the maths library: the
# development files of the C++ runtime of the compiler that built it (which
# bring the C library's), found from the file the compiler links.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so
                OUTPUT_VARIABLE libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
set(libstdcxx_dev "")
if(IS_ABSOLUTE "${libstdcxx}")
  execute_process(COMMAND dpkg-query -S ${libstdcxx} OUTPUT_VARIABLE libstdcxx_dev ERROR_QUIET)
  string(REGEX REPLACE "[:,].*" "" libstdcxx_dev "${libstdcxx_dev}")
endif()
if(NOT libstdcxx_dev)
  # Any version's, when the compiler's own cannot be told.
  set(libstdcxx_dev libstdc++-dev)
endif()
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${libstdcxx_dev}")
set(CPACK_DEBIAN_DEV_DESCRIPTION "console toolkit of the Tirandelle table-top suite
The toolkit that the Tirandelle programs are built on, for authors of
further tools in C or C++: clock-seeded dice draws, relaunch in a titled
xterm window, banners and pauses, Latin-1 and UTF-8 text helpers, an AZERTY
entry line editor with history and a French arithmetic evaluator.
.
This package holds the static library, its header, a CMake package, a
pkg-config file, the manual pages and example tools.")
include(CPack)
