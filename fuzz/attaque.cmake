# SPDX-License-Identifier: MIT
# attaque's and armes's line readers, attacks rolled, the weapons file and
# damage formulas on arbitrary bytes.  The table's library is not in the
# Windows build.
if(NOT WIN32)
  toolkit_add_fuzzer(attaque_fuzz attaque_fuzz.cpp)
  if(TOOLKIT_FUZZ)
    target_link_libraries(attaque_fuzz PRIVATE tirandelle_table)
  else()
    target_link_libraries(attaque_fuzz_replay PRIVATE tirandelle_table)
  endif()
endif()
