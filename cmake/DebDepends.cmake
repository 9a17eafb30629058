# Read by cpack (CPACK_PROJECT_CONFIG_FILE): adds the packages of the libraries the package's
# binary links, as dpkg-shlibdeps finds them, to its dependencies. CPack's own way of doing
# this runs `file` on every file of the package, two programs each for the data's few hundred
# files, which made the package take a minute; the binary is the only file that links anything.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(P8_SHLIBDEPS dpkg-shlibdeps)
  if(NOT P8_SHLIBDEPS)
    message(FATAL_ERROR "dpkg-shlibdeps is missing (Debian's dpkg-dev package)")
  endif()
  # dpkg-shlibdeps wants to run in a source tree: an empty debian/control is enough.
  set(dir "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/shlibdeps")
  file(MAKE_DIRECTORY "${dir}/debian")
  file(WRITE "${dir}/debian/control" "")
  execute_process(COMMAND "${P8_SHLIBDEPS}" -O "${CPACK_P8_DEB_BINARY}"
                  WORKING_DIRECTORY "${dir}"
                  RESULT_VARIABLE result
                  OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT result EQUAL 0 OR NOT out MATCHES "shlibs:Depends=([^\n]+)")
    message(FATAL_ERROR "dpkg-shlibdeps on ${CPACK_P8_DEB_BINARY} failed (${result}): ${err}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
endif()
