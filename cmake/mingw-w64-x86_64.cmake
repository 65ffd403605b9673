# SPDX-License-Identifier: MIT
# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers
# (g++-mingw-w64-x86-64-posix, or the g++-mingw-w64-x86-64 pair of thread
# models).  Used by the windows preset; tools/run-windows-tests installs what
# it needs and runs the Windows test suite under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TOOLKIT_MINGW_TRIPLET x86_64-w64-mingw32)
# The posix thread model first: it has the whole C++ thread library.
find_program(CMAKE_C_COMPILER NAMES ${TOOLKIT_MINGW_TRIPLET}-gcc-posix ${TOOLKIT_MINGW_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${TOOLKIT_MINGW_TRIPLET}-g++-posix ${TOOLKIT_MINGW_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TOOLKIT_MINGW_TRIPLET}-windres)

# Headers and libraries come from the cross tree only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TOOLKIT_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static programs: they run on a bare Windows, and under Wine, without the
# compiler's runtime DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Built programs (the tests) run under Wine, in a prefix of their own inside
# the build folder, so that no user's ~/.wine is touched and a fresh build
# folder starts from a fresh prefix; WINEDEBUG=-all keeps Wine's own
# diagnostics out of the tests' output.
find_program(TOOLKIT_WINE NAMES wine wine64)
find_program(TOOLKIT_WINESERVER NAMES wineserver)
set(TOOLKIT_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
if(TOOLKIT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${TOOLKIT_WINE_PREFIX} WINEDEBUG=-all ${TOOLKIT_WINE})
endif()
