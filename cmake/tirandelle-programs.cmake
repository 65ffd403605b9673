# The suite's programs and what a player's package installs with each.
# Included by the top-level CMakeLists.txt only when this project is the top
# level one: a project that embeds the toolkit gets none of it.

# Where the games go, relative to the prefix: /usr/games in the package.
set(TIRANDELLE_INSTALL_GAMESDIR games CACHE PATH "Folder of the programs, relative to the install prefix")

find_program(TIRANDELLE_GZIP gzip REQUIRED)

# tirandelle_install_man(COMPONENT PAGE...)
# Installs each page compressed (gzip -9n: no name, no time stamp, so that
# the build is reproducible) in man<section> of the man folder, its section
# taken from its suffix.  A page that is a symbolic link, or that holds only
# ".so manN/OTHER.N", is installed as a symbolic link to OTHER.N.gz, as
# Debian's man pages are: man follows it, and lintian accepts it.
function(tirandelle_install_man component)
  foreach(page IN LISTS ARGN)
    get_filename_component(file ${page} NAME)
    if(NOT file MATCHES "\\.([1-9])[a-z]*$")
      message(FATAL_ERROR "${page}: a man page's name ends with its section")
    endif()
    set(section ${CMAKE_MATCH_1})
    set(dir ${PROJECT_BINARY_DIR}/man/man${section})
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
        COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${TIRANDELLE_GZIP} ${page} ${dir}/${file}.gz
        DEPENDS ${page} VERBATIM)
      add_custom_target(man_${file} ALL DEPENDS ${dir}/${file}.gz)
    endif()
    install(FILES ${dir}/${file}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
  endforeach()
endfunction()

# toolkit_program(NAME SOURCE...): a program of the suite on the toolkit.
# The programs start, roll and end in a few milliseconds, and loading the
# shared C++ runtime used to be most of that (and most of their memory):
# they carry the small part of it they use, and unused sections go, so the
# one binary needs nothing but the C library.  Not in sanitizer or fuzz
# builds, whose runtimes expect the shared one.
function(toolkit_program name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE toolkit::toolkit toolkit_warnings)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
     AND NOT TOOLKIT_SANITIZE AND NOT TOOLKIT_FUZZ)
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc -Wl,--gc-sections -Wl,--as-needed)
  endif()
endfunction()

# tirandelle_add_game(NAME [SOURCES source...] [NO_LAUNCHER])
# One program of the player's package, in one call: built from app/NAME.cpp
# (or SOURCES) on the toolkit, installed in the games folder with its man
# page share/man/NAME.6, compressed, and its launcher
# share/applications/NAME.desktop (whose icon is the suite's, Icon=tirandelle).
# NO_LAUNCHER for a tool that is only for the command line.
function(tirandelle_add_game name)
  cmake_parse_arguments(ARG "NO_LAUNCHER" "" "SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    set(ARG_SOURCES app/${name}.cpp)
  endif()
  toolkit_program(${name} ${ARG_SOURCES})
  install(TARGETS ${name} RUNTIME DESTINATION ${TIRANDELLE_INSTALL_GAMESDIR} COMPONENT games)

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
  endif()
endfunction()
