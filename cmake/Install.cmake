# Installing and packaging the game. `make install PREFIX=DIR` puts the binary in DIR/bin,
# the data in DIR/share/pocket-eight and the desktop entry, icons and AppStream metainfo in
# the standard share folders; `make package` wraps the same tree in a Debian package.
include(GNUInstallDirs)

set(P8_DESKTOP_ID org.pocketeight.PocketEight)
set(P8_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/pocket-eight)

# The game looks for its data relative to its own binary first (an installed tree can be
# moved), then in the share folder of the configured prefix, then in the source tree when
# it runs from the build tree. Only resources.cpp sees these, so a new prefix rebuilds one file.
file(RELATIVE_PATH P8_DATA_FROM_BINARY ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/pocket-eight)
set_property(
  SOURCE ${CMAKE_SOURCE_DIR}/src/platform/resources.cpp
  TARGET_DIRECTORY p8_platform
  APPEND
  PROPERTY COMPILE_DEFINITIONS P8_DATA_FROM_BINARY="${P8_DATA_FROM_BINARY}"
           P8_INSTALLED_DATA_DIR="${CMAKE_INSTALL_FULL_DATADIR}/pocket-eight"
           P8_BUILD_DIR="${CMAKE_BINARY_DIR}")
target_compile_definitions(pocket-eight PRIVATE P8_VERSION="${PROJECT_VERSION}")

install(TARGETS pocket-eight RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# data/ holds the committed levels and tables and what the asset generator drew at build
# time; the shot lab's shots are a tool's input and stay behind.
install(
  DIRECTORY ${CMAKE_SOURCE_DIR}/data/
  DESTINATION ${P8_DATA_INSTALL_DIR}
  PATTERN .assetgen-stamp EXCLUDE
  PATTERN shots EXCLUDE
  PATTERN *.tmp EXCLUDE)
foreach(px 48 128 256)
  install(
    FILES ${CMAKE_SOURCE_DIR}/data/icons/app_${px}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${px}x${px}/apps
    RENAME ${P8_DESKTOP_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/dist/${P8_DESKTOP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${CMAKE_SOURCE_DIR}/dist/${P8_DESKTOP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/${P8_DESKTOP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${P8_DESKTOP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# --- Debian package: `make package` ------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pocket-eight)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Pocket Eight developers")
set(CPACK_PACKAGE_CONTACT "The Pocket Eight developers <pocket-eight@pocketeight.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "level-based eight-ball pool game")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Work through numbered levels of eight-ball pool: each sets a table, the object balls,\n\
a time limit and a number of lives. Aim with guide lines, set spin, pull the power cue\n\
and pot every ball with the eight last. Coins buy cues, and progress is kept between runs.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies come from the libraries the binary links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

# --- Tests of the installed tree -----------------------------------------------------------
if(P8_TESTS)
  add_test(NAME Install.InstalledCopyRunsFromAMovedTemporaryPrefix
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/installed_copy.sh ${CMAKE_COMMAND}
                   ${CMAKE_BINARY_DIR} ${PROJECT_VERSION} ${P8_DESKTOP_ID})
  set_tests_properties(Install.InstalledCopyRunsFromAMovedTemporaryPrefix PROPERTIES TIMEOUT 300)
endif()
