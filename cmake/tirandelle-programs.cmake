# SPDX-License-Identifier: MIT
# The suite's programs and what a player's package installs with each.
# Included by the top-level CMakeLists.txt only when this project is the top
# level one: a project that embeds the toolkit gets none of it.

# Where the games go, relative to the prefix: /usr/games in the package.
set(TIRANDELLE_INSTALL_GAMESDIR games CACHE PATH "Folder of the programs, relative to the install prefix")

find_program(TIRANDELLE_GZIP gzip REQUIRED)

# The release date that the packages carry (the changelog's newest entry,
# the AppStream releases, the archives' times): SOURCE_DATE_EPOCH when the
# build is given one, else the date of the last commit, else the date of
# this file, so that two builds of one commit say the same.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(TIRANDELLE_RELEASE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  find_package(Git QUIET)
  if(Git_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE TIRANDELLE_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT TIRANDELLE_RELEASE_EPOCH MATCHES "^[0-9]+$")
    file(TIMESTAMP ${CMAKE_CURRENT_LIST_FILE} TIRANDELLE_RELEASE_EPOCH "%s" UTC)
  endif()
endif()
# string(TIMESTAMP) reads its time from SOURCE_DATE_EPOCH.
set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${TIRANDELLE_RELEASE_EPOCH})
string(TIMESTAMP TIRANDELLE_RELEASE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP TIRANDELLE_RELEASE_DAY "%Y-%m-%d" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
if(NOT saved_epoch)
  unset(ENV{SOURCE_DATE_EPOCH})
endif()

# tirandelle_install_man(COMPONENT PAGE...)
# Installs each page (a translation from share/man/LANG in man/LANG)
# compressed (gzip -9n: no name, no time stamp, so that
# the build is reproducible) in man<section> of the man folder, its section
# taken from its suffix, with this version in its .TH line, whatever the
# source says (cmake/tirandelle-man-page.cmake).  A page that is a symbolic link, or that holds only
# ".so manN/OTHER.N", is installed as a symbolic link to OTHER.N.gz, as
# Debian's man pages are: man follows it, and lintian accepts it.
function(tirandelle_install_man component)
  foreach(page IN LISTS ARGN)
    get_filename_component(file ${page} NAME)
    if(NOT file MATCHES "\\.([1-9])[a-z]*$")
      message(FATAL_ERROR "${page}: a man page's name ends with its section")
    endif()
    set(section ${CMAKE_MATCH_1})
    # A translation lives in share/man/LANG/ and goes to man/LANG/manN.
    get_filename_component(parent ${page} DIRECTORY)
    get_filename_component(lang ${parent} NAME)
    set(langdir "")
    if(NOT lang STREQUAL "man")
      set(langdir "${lang}/")
    endif()
    set(dir ${PROJECT_BINARY_DIR}/man/${langdir}man${section})
    file(MAKE_DIRECTORY ${dir})

    set(link "")
    if(IS_SYMLINK ${page})
      file(READ_SYMLINK ${page} link)
      get_filename_component(link ${link} NAME)
      set(link_section ${section})
    else()
      file(READ ${page} head LIMIT 256)
      if(head MATCHES "^\\.so man([1-9])/([^ \t\n/]+)[ \t]*\n?$")
        set(link_section ${CMAKE_MATCH_1})
        set(link ${CMAKE_MATCH_2})
      endif()
    endif()

    if(link)
      if(NOT EXISTS ${PROJECT_SOURCE_DIR}/share/man/${link})
        message(FATAL_ERROR "${page} points to ${link}, which share/man lacks")
      endif()
      set(to ${link}.gz)
      if(NOT link_section STREQUAL section)
        set(to ../man${link_section}/${link}.gz)
      endif()
      file(CREATE_LINK ${to} ${dir}/${file}.gz SYMBOLIC)
    else()
      add_custom_command(OUTPUT ${dir}/${file}.gz
        COMMAND ${CMAKE_COMMAND} -DPAGE=${page} -DOUTPUT=${dir}/${file}.gz -DVERSION=${PROJECT_VERSION}
                -DGZIP=${TIRANDELLE_GZIP} -P ${PROJECT_SOURCE_DIR}/cmake/tirandelle-man-page.cmake
        DEPENDS ${page} ${PROJECT_SOURCE_DIR}/cmake/tirandelle-man-page.cmake VERBATIM)
      string(MAKE_C_IDENTIFIER "man_${langdir}${file}" target)
      add_custom_target(${target} ALL DEPENDS ${dir}/${file}.gz)
    endif()
    install(FILES ${dir}/${file}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/${langdir}man${section} COMPONENT ${component})
  endforeach()
endfunction()

# toolkit_program(NAME SOURCE...): a program of the suite on the toolkit.
# The programs start, roll and end in a few milliseconds, and loading the
# shared C++ runtime used to be most of that (and most of their memory):
# they carry the small part of it they use, and unused sections go, so the
# one binary needs nothing but the C library.  Not in sanitizer or fuzz
# builds, whose runtimes expect the shared one.
#
# Each links tirandelle_suite (app/suite.hpp): the first call of its main,
# which answers --help and --version and puts the output in the locale's
# character set.
add_library(tirandelle_suite STATIC ${PROJECT_SOURCE_DIR}/app/suite.cpp)
target_link_libraries(tirandelle_suite PUBLIC tirandelle::toolkit PRIVATE tirandelle_warnings)
target_compile_definitions(tirandelle_suite PRIVATE TIRANDELLE_VERSION="${PROJECT_VERSION}")
target_include_directories(tirandelle_suite PUBLIC ${PROJECT_SOURCE_DIR})
function(toolkit_program name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE tirandelle_suite tirandelle::toolkit tirandelle_warnings)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
     AND NOT TIRANDELLE_SANITIZE AND NOT TIRANDELLE_FUZZ)
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc -Wl,--gc-sections -Wl,--as-needed)
  endif()
endfunction()

# tirandelle_add_game(NAME [SOURCES source...] [NO_LAUNCHER])
# One program of the player's package, in one call: built from app/NAME.cpp
# (or SOURCES) on the toolkit, installed in the games folder with its man
# page share/man/NAME.6, compressed, its launcher
# share/applications/NAME.desktop (whose icon is the suite's,
# Icon=tirandelle) and its AppStream file, which software centres show.
# NO_LAUNCHER for a tool that is only for the command line (no launcher, no
# AppStream file).
#
# The AppStream file, share/metainfo/org.tirandelle.NAME.metainfo.xml, is
# not written by hand: it is made from cmake/tirandelle-metainfo.xml.in
# with what the program's other files already say, so a new program needs
# nothing more and the texts live in one place each:
#   name        Name= of the launcher
#   summary     Comment= of the launcher (and Comment[fr]= when it has one)
#   description the first paragraph of DESCRIPTION in share/man/NAME.6
#   release     this version, dated as the changelog's newest entry
# The package test validates every one of them with appstreamcli.
#
# The installed program is stripped of its build stamps (.comment, .note)
# with the debugging sections, as Debian's packages have it.
function(tirandelle_add_game name)
  cmake_parse_arguments(ARG "NO_LAUNCHER" "" "SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    set(ARG_SOURCES app/${name}.cpp)
  endif()
  toolkit_program(${name} ${ARG_SOURCES})
  install(TARGETS ${name} RUNTIME DESTINATION ${TIRANDELLE_INSTALL_GAMESDIR} COMPONENT games)
  if(CMAKE_STRIP AND NOT WIN32)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TIRANDELLE_INSTALL_GAMESDIR}/$<TARGET_FILE_NAME:${name}>\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endif()" COMPONENT games)
  endif()

  set(page ${PROJECT_SOURCE_DIR}/share/man/${name}.6)
  if(NOT EXISTS ${page})
    message(FATAL_ERROR "${name}: every program of the package has its man page, share/man/${name}.6")
  endif()
  tirandelle_install_man(games ${page})

  if(NOT ARG_NO_LAUNCHER)
    set(launcher ${PROJECT_SOURCE_DIR}/share/applications/${name}.desktop)
    if(NOT EXISTS ${launcher})
      message(FATAL_ERROR "${name}: no launcher share/applications/${name}.desktop (NO_LAUNCHER for a command-line tool)")
    endif()
    install(FILES ${launcher} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT games)
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
      tirandelle_metainfo(${name} ${launcher} ${page})
    endif()
  endif()
endfunction()

# tirandelle_metainfo(NAME LAUNCHER PAGE): the AppStream file of a program
# (see tirandelle_add_game), made at configuration and made again when the
# launcher, the page or the template changes.
# groff is optional for a build to play with: without it the AppStream
# files are left out, with one notice.  The packages require it
# (TIRANDELLE_REQUIRE_GROFF, which tools/make-debs sets).
find_program(TIRANDELLE_GROFF groff)
option(TIRANDELLE_REQUIRE_GROFF "Stop when groff is missing, rather than leave the AppStream files out" OFF)
function(tirandelle_metainfo name launcher page)
  set(template ${PROJECT_SOURCE_DIR}/cmake/tirandelle-metainfo.xml.in)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${launcher} ${page} ${template})
  if(NOT TIRANDELLE_GROFF)
    if(TIRANDELLE_REQUIRE_GROFF)
      message(FATAL_ERROR "groff is needed to take ${name}'s description from its man page")
    endif()
    get_property(told GLOBAL PROPERTY tirandelle_groff_told)
    if(NOT told)
      message(STATUS "groff not found: the programs' AppStream files are left out of this build")
      set_property(GLOBAL PROPERTY tirandelle_groff_told ON)
    endif()
    return()
  endif()

  # Launcher: the first value of each key, in the [Desktop Entry] group.
  file(STRINGS ${launcher} lines ENCODING UTF-8)
  foreach(key Name Comment "Comment[fr]")
    string(REPLACE "[" "\\[" pattern "${key}")
    string(REPLACE "]" "\\]" pattern "${pattern}")
    list(FILTER lines EXCLUDE REGEX "^#")
    set(value "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^${pattern}=(.*)$")
        set(value "${CMAKE_MATCH_1}")
        break()
      endif()
    endforeach()
    if(value STREQUAL "" AND NOT key MATCHES "\\[")
      message(FATAL_ERROR "${launcher}: no ${key}= line, which ${name}'s AppStream file takes")
    endif()
    string(REGEX REPLACE "[][]" "" var "${key}")
    set(desktop_${var} "${value}")
  endforeach()

  # Man page: DESCRIPTION's first paragraph, rendered as plain text on one
  # line (no hyphenation, a line too long to break).
  execute_process(COMMAND ${TIRANDELLE_GROFF} -man -Tutf8 -rLL=4000n -rHY=0 -P-cbou ${page}
                  OUTPUT_VARIABLE rendered ERROR_VARIABLE groff_errors RESULT_VARIABLE groff_status)
  if(NOT groff_status EQUAL 0)
    message(FATAL_ERROR "${page}: groff failed: ${groff_errors}")
  endif()
  if(NOT rendered MATCHES "
DESCRIPTION
[ 	
]*([^
]+)")
    message(FATAL_ERROR "${page}: no DESCRIPTION paragraph for ${name}'s AppStream file")
  endif()
  string(STRIP "${CMAKE_MATCH_1}" description)
  string(REGEX REPLACE "  +" " " description "${description}")
  # "lancer rolls..." reads "Lancer rolls..." in a software centre, which
  # names the program as its launcher does.
  string(LENGTH "${name}" name_length)
  string(SUBSTRING "${description}" 0 ${name_length} first_word)
  if(first_word STREQUAL name)
    string(SUBSTRING "${description}" ${name_length} -1 rest)
    set(description "${desktop_Name}${rest}")
  endif()

  foreach(var desktop_Name desktop_Comment desktop_Commentfr description)
    string(REPLACE "&" "&amp;" ${var} "${${var}}")
    string(REPLACE "<" "&lt;" ${var} "${${var}}")
    string(REPLACE ">" "&gt;" ${var} "${${var}}")
  endforeach()
  set(TIRANDELLE_METAINFO_ID org.tirandelle.${name})
  set(TIRANDELLE_METAINFO_PROGRAM ${name})
  set(TIRANDELLE_METAINFO_NAME "${desktop_Name}")
  set(TIRANDELLE_METAINFO_SUMMARY "${desktop_Comment}")
  # The French summary when the launcher has one.
  set(TIRANDELLE_METAINFO_SUMMARY_FR "")
  if(desktop_Commentfr)
    set(TIRANDELLE_METAINFO_SUMMARY_FR "\n  <summary xml:lang=\"fr\">${desktop_Commentfr}</summary>")
  endif()
  set(TIRANDELLE_METAINFO_DESCRIPTION "${description}")
  set(out ${PROJECT_BINARY_DIR}/metainfo/${TIRANDELLE_METAINFO_ID}.metainfo.xml)
  configure_file(${template} ${out} @ONLY)
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT games)
endfunction()
