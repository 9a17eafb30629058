# Installing and packaging the game. `make install PREFIX=DIR` puts the binary in DIR/bin,
# the data in DIR/share/pocket-eight and the desktop entry, icons, AppStream metainfo and
# manual page in the standard share folders; `make package` wraps the same tree in a Debian
# package, with a binary of its own that knows /usr alone (see below).
#
# The install rules fall in three components: "game" (what every install holds: the data, the
# menu entry, icons, metainfo, manual), "local" (the build tree's binary and copies of the
# fonts, for `make install`) and "deb" (the package's binary in games/, its fonts as links to
# the system's, its copyright and changelog). A plain install takes the first two; the package
# the first and the last.
set(P8_DESKTOP_ID org.pocketeight.PocketEight)
set(P8_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/pocket-eight)

install(TARGETS pocket-eight RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT local)
# data/ holds the committed levels and tables and what the asset generator drew at build
# time; the shot lab's shots are a tool's input and stay behind.
install(
  DIRECTORY ${CMAKE_SOURCE_DIR}/data/
  DESTINATION ${P8_DATA_INSTALL_DIR}
  COMPONENT game
  PATTERN .assetgen-stamp EXCLUDE
  PATTERN shots EXCLUDE
  PATTERN fonts EXCLUDE
  PATTERN *.tmp EXCLUDE)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/fonts DESTINATION ${P8_DATA_INSTALL_DIR}
        COMPONENT local)
foreach(px 48 128 256)
  install(
    FILES ${CMAKE_SOURCE_DIR}/data/icons/app_${px}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${px}x${px}/apps
    RENAME ${P8_DESKTOP_ID}.png
    COMPONENT game)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/dist/${P8_DESKTOP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
configure_file(${CMAKE_SOURCE_DIR}/dist/${P8_DESKTOP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/${P8_DESKTOP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${P8_DESKTOP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)

# The manual page and the package's changelog, compressed as Debian wants them: the most
# gzip can do, with no name or time stamp inside.
file(STRINGS ${CMAKE_SOURCE_DIR}/dist/changelog P8_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT P8_CHANGELOG_TOP MATCHES "^pocket-eight \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "dist/changelog starts with '${P8_CHANGELOG_TOP}': give version "
                      "${PROJECT_VERSION} an entry at its top")
endif()
configure_file(${CMAKE_SOURCE_DIR}/dist/pocket-eight.6.in ${CMAKE_BINARY_DIR}/dist/pocket-eight.6
               @ONLY)
set(P8_GZIPPED "")
foreach(file ${CMAKE_BINARY_DIR}/dist/pocket-eight.6 ${CMAKE_SOURCE_DIR}/dist/changelog)
  get_filename_component(name ${file} NAME)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/dist/${name}.gz
    COMMAND sh -c "gzip -9nc \"$0\" >\"$1\"" ${file} ${CMAKE_BINARY_DIR}/dist/${name}.gz
    DEPENDS ${file}
    VERBATIM)
  list(APPEND P8_GZIPPED ${CMAKE_BINARY_DIR}/dist/${name}.gz)
endforeach()
add_custom_target(dist_files ALL DEPENDS ${P8_GZIPPED})
install(FILES ${CMAKE_BINARY_DIR}/dist/pocket-eight.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6
        COMPONENT game)

# --- Debian package: `make package` ------------------------------------------------------
# Its binary is the game's code linked with the data folders of a /usr install and nothing
# else: no build or source folder, no other prefix (one extra link; the code is built once).
# Debian keeps games in /usr/games; the data sits in /usr/share/pocket-eight as elsewhere. A
# sanitizer build packages nothing.
if(NOT P8_SANITIZE)
  p8_data_locations(p8_data_locations_deb ../share/pocket-eight /usr/share/pocket-eight "" "")
  add_executable(pocket-eight-deb $<TARGET_OBJECTS:p8_main>
                                  $<TARGET_OBJECTS:p8_data_locations_deb>)
  target_link_libraries(pocket-eight-deb PRIVATE p8_scenes)
  target_link_options(pocket-eight-deb PRIVATE -Wl,-z,relro -Wl,-z,now)
  set_target_properties(pocket-eight-deb PROPERTIES OUTPUT_NAME pocket-eight
                                                    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/deb)
  install(TARGETS pocket-eight-deb RUNTIME DESTINATION games COMPONENT deb EXCLUDE_FROM_ALL)
endif()
# The fonts are the system's DejaVu files (the package depends on fonts-dejavu-core), linked
# from the data folder where the game looks for them; these are the two assetgen copies for
# the other installs (tools/assetgen/fonts.cpp).
set(P8_DEB_FONTS ${CMAKE_BINARY_DIR}/deb/fonts)
file(MAKE_DIRECTORY ${P8_DEB_FONTS})
foreach(font DejaVuSans DejaVuSans-Bold)
  if(NOT IS_SYMLINK ${P8_DEB_FONTS}/${font}.ttf)
    file(CREATE_LINK ../../fonts/truetype/dejavu/${font}.ttf ${P8_DEB_FONTS}/${font}.ttf SYMBOLIC)
  endif()
endforeach()
install(DIRECTORY ${P8_DEB_FONTS} DESTINATION ${P8_DATA_INSTALL_DIR} COMPONENT deb
        EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_SOURCE_DIR}/dist/copyright ${CMAKE_BINARY_DIR}/dist/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pocket-eight COMPONENT deb EXCLUDE_FROM_ALL)

# cpack installs what it packs itself and must not build: `make package` builds first, and the
# package test runs while other tests use the build tree's binaries.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL game deb)
set(CPACK_PACKAGE_NAME pocket-eight)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Pocket Eight developers")
set(CPACK_PACKAGE_CONTACT "The Pocket Eight developers <pocket-eight@pocketeight.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "level-based eight-ball pool game")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Work through numbered levels of eight-ball pool: each sets a table, the\n\
object balls, a time limit and a number of lives. Aim with guide lines, set\n\
spin, pull the power cue and pot every ball with the eight last. Coins buy\n\
cues, and progress is kept between runs.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages are added by cmake/DebDepends.cmake when cpack runs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
set(CPACK_P8_DEB_BINARY ${CMAKE_BINARY_DIR}/deb/pocket-eight)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/DebDepends.cmake)
set(CPACK_STRIP_FILES ON)
include(CPack)

# --- Tests of the installed tree -----------------------------------------------------------
if(P8_TESTS)
  add_test(NAME Install.InstalledCopyRunsFromAMovedTemporaryPrefix
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/installed_copy.sh ${CMAKE_COMMAND}
                   ${CMAKE_BINARY_DIR} ${PROJECT_VERSION} ${P8_DESKTOP_ID})
  set_tests_properties(Install.InstalledCopyRunsFromAMovedTemporaryPrefix PROPERTIES TIMEOUT 300)
  p8_normal_build_test(
    Package.DebianPackageIsCleanAndKnowsOnlyUsr "the package is made from the normal build only"
    bash ${CMAKE_SOURCE_DIR}/tests/package/deb_package.sh ${CMAKE_CPACK_COMMAND}
    ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} ${PROJECT_VERSION} ${CMAKE_INSTALL_PREFIX})
endif()
