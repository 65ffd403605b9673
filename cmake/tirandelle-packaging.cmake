# Install rules of the development files and the documents, and the two
# Debian packages made by one cpack run:
#   tirandelle                 (component games, section games): the programs
#                              in /usr/games, their man pages, launchers and icon;
#   libtirandelle-toolkit-dev  (component dev, section libdevel): the header,
#                              the static library in the multiarch folder, the
#                              CMake package, the pkg-config file, the section 3
#                              man pages and the example tools.
# cpack --config build/<preset>/CPackConfig.cmake -B OUTPUT_FOLDER
include(CMakePackageConfigHelpers)

set(TIRANDELLE_GAMES_PACKAGE tirandelle)
set(TIRANDELLE_DEV_PACKAGE libtirandelle-toolkit-dev)
set(TOOLKIT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/tirandelle-toolkit)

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
# Development files.
# ---------------------------------------------------------------------------
install(TARGETS toolkit EXPORT tirandelle-toolkit-targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
# A stripped install (cpack strips, as does cmake --install --strip) takes
# the debugging sections and build stamps out of the static library too, as
# Debian's own packages have it.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug --remove-section=.comment --remove-section=.note
                            --enable-deterministic-archives
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:toolkit>\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()" COMPONENT dev)
install(FILES toolkit/toolkit.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tirandelle COMPONENT dev)
install(EXPORT tirandelle-toolkit-targets NAMESPACE toolkit::
        DESTINATION ${TOOLKIT_CMAKE_DIR} COMPONENT dev)
# The same targets from the build tree, for tools built beside this one.
export(EXPORT tirandelle-toolkit-targets NAMESPACE toolkit::
       FILE ${PROJECT_BINARY_DIR}/tirandelle-toolkit-targets.cmake)

configure_package_config_file(cmake/tirandelle-toolkit-config.cmake.in
  ${PROJECT_BINARY_DIR}/tirandelle-toolkit-config.cmake
  INSTALL_DESTINATION ${TOOLKIT_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tirandelle-toolkit-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tirandelle-toolkit-config.cmake
              ${PROJECT_BINARY_DIR}/tirandelle-toolkit-config-version.cmake
        DESTINATION ${TOOLKIT_CMAKE_DIR} COMPONENT dev)

file(RELATIVE_PATH TOOLKIT_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
configure_file(cmake/tirandelle-toolkit.pc.in ${PROJECT_BINARY_DIR}/tirandelle-toolkit.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tirandelle-toolkit.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# Every section 3 page of share/man, and every page that only points to
# another (".so" or a symbolic link): a new page needs no line here.  A
# name that a Debian package already owns in man3 (fpurge.3 belongs to
# manpages-dev) takes the suffix 3tirandelle, which man finds for section 3
# too, so that both packages install side by side.
file(GLOB toolkit_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/share/man/*.3
                                          ${PROJECT_SOURCE_DIR}/share/man/*.3tirandelle)
tirandelle_install_man(dev ${toolkit_pages})

# The example tools, as they stand in examples/: a new one is a new file.
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${TIRANDELLE_DEV_PACKAGE}/examples
        COMPONENT dev)

# ---------------------------------------------------------------------------
# The player's package: the launchers' icon.  The programs, their man pages
# and launchers come with tirandelle_add_game.
# ---------------------------------------------------------------------------
install(DIRECTORY share/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT games)

# Both packages: the licence as a machine-readable copyright file, and the
# changelog, compressed.
set(changelog_gz ${PROJECT_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
  COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${TIRANDELLE_GZIP} ${PROJECT_SOURCE_DIR}/share/doc/changelog
          ${changelog_gz}
  DEPENDS share/doc/changelog VERBATIM)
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
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Each package's description below starts with its own summary line; an
# empty common summary keeps CPack from putting the project's in front.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
# Dependencies worked out from the binaries by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_GAMES_PACKAGE_NAME ${TIRANDELLE_GAMES_PACKAGE})
set(CPACK_DEBIAN_GAMES_PACKAGE_SECTION games)
# The window needs xterm and the notice without it xdg-open; both are
# optional: in a terminal the programs work without either.
set(CPACK_DEBIAN_GAMES_PACKAGE_RECOMMENDS "xterm")
set(CPACK_DEBIAN_GAMES_PACKAGE_SUGGESTS "xdg-utils")
set(CPACK_DEBIAN_GAMES_DESCRIPTION "dice rollers and calculator for tabletop role-playing games
Console tools for the game table: tirandelle rolls a twenty-sided die ten
times, lancer rolls any dice formula (3d6+2, 4d6kh3, 10d10>=8, exploding
and Fudge dice) from its command line or typed in its window, and
calculette works out formulas typed on a French AZERTY keyboard without
Shift. Started from the Games menu, each opens its own terminal window.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${TIRANDELLE_DEV_PACKAGE})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION "console toolkit of the Tirandelle table-top suite
The toolkit that the Tirandelle programs are built on, for authors of
further tools in C or C++: clock-seeded dice draws, relaunch in a titled
xterm window, banners and pauses, Latin-1 and UTF-8 text helpers, an AZERTY
entry line editor with history and a French arithmetic evaluator.
.
This package holds the static library, its header, a CMake package, a
pkg-config file, the manual pages and example tools.")
include(CPack)
