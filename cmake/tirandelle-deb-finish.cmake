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
  execute_process(COMMAND ${CPACK_TIRANDELLE_DPKG_DEB} -R ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(READ ${tree}/DEBIAN/control control)
  string(REGEX MATCH "(^|\n)Package: ([^\n]+)" _ "${control}")
  set(package ${CMAKE_MATCH_2})
  if(package IN_LIST CPACK_TIRANDELLE_MULTIARCH_SAME AND NOT control MATCHES "\nMulti-Arch:")
    # After Architecture, where Debian's tools put it.
    string(REGEX REPLACE "(\nArchitecture: [^\n]+\n)" "\\1Multi-Arch: same\n" control "${control}")
    file(WRITE ${tree}/DEBIAN/control "${control}")
  endif()
  execute_process(COMMAND ${CPACK_TIRANDELLE_DPKG_DEB} --root-owner-group -Zxz --build ${tree} ${deb}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
