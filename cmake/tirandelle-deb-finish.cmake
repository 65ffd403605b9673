# SPDX-License-Identifier: MIT
# Run by cpack after it has made the packages (CPACK_POST_BUILD_SCRIPTS):
# each .deb is unpacked and built again by dpkg-deb, with the Multi-Arch
# field that CPack cannot write.  dpkg-deb sorts the entries, gives them to
# root and clamps their times to SOURCE_DATE_EPOCH, which cpack's settings
# file has set.
if(NOT CPACK_TIRANDELLE_DPKG_DEB)
  message(FATAL_ERROR "dpkg-deb is needed to finish the Debian packages")
endif()
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  get_filename_component(file ${deb} NAME)
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/finish/${file})
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY}/finish)
  execute_process(COMMAND ${CPACK_TIRANDELLE_DPKG_DEB} -R ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  # The modes of the unpacked tree follow the umask of whoever packs: the
  # usual ones for everything (executables stay executable).
  execute_process(COMMAND chmod -R u=rwX,go=rX ${tree} COMMAND_ERROR_IS_FATAL ANY)
  # The control fields: Multi-Arch added where it applies, and all of them
  # in the order Debian's tools write them (CPack sorts them by name).
  file(STRINGS ${tree}/DEBIAN/control lines ENCODING UTF-8)
  set(names "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" stripped)
    if(stripped STREQUAL "")
      continue()
    elseif(line MATCHES "^([A-Za-z-]+): ?(.*)$")
      set(field ${CMAKE_MATCH_1})
      list(APPEND names ${field})
      set(value_${field} "${CMAKE_MATCH_2}")
    else()
      # A continuation line of the field before (the description).
      string(APPEND value_${field} "\n${line}")
    endif()
  endforeach()
  if(value_Package IN_LIST CPACK_TIRANDELLE_MULTIARCH_SAME AND NOT "Multi-Arch" IN_LIST names)
    list(APPEND names Multi-Arch)
    set(value_Multi-Arch same)
  endif()
  set(order Package Source Version Architecture Multi-Arch Maintainer Installed-Size Pre-Depends Depends
            Recommends Suggests Enhances Breaks Conflicts Replaces Provides Section Priority Homepage Description)
  set(control "")
  foreach(field IN LISTS order names)
    if(field IN_LIST names AND NOT done_${field})
      string(APPEND control "${field}: ${value_${field}}\n")
      set(done_${field} TRUE)
    endif()
  endforeach()
  file(WRITE ${tree}/DEBIAN/control "${control}")
  foreach(field IN LISTS names)
    unset(value_${field})
    unset(done_${field})
  endforeach()
  execute_process(COMMAND ${CPACK_TIRANDELLE_DPKG_DEB} --root-owner-group -Zxz --build ${tree} ${deb}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
