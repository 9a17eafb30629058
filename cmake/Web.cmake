# The browser build's site: the game as WebAssembly with its data packed beside it, the page
# around it (web/), the web app manifest with its icons and the offline worker, all in
# build-web/site/ (make web). The tests of the site, written against the page's contract in
# docs/web.md, live in tests/web/.

# data/ encoded for the web (scripts/web-data), remade when assetgen or a data file changed.
set(P8_WEB_DATA "${CMAKE_BINARY_DIR}/web-data")
file(GLOB_RECURSE P8_DATA_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/Levels/*.json
     ${CMAKE_SOURCE_DIR}/data/tables/*.json ${CMAKE_SOURCE_DIR}/data/shots/*.json
     ${CMAKE_SOURCE_DIR}/data/*.json)
add_custom_command(
  OUTPUT "${CMAKE_BINARY_DIR}/web-data.stamp"
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/web-data ${CMAKE_SOURCE_DIR}/data ${P8_WEB_DATA}
  COMMAND ${CMAKE_COMMAND} -E touch "${CMAKE_BINARY_DIR}/web-data.stamp"
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/web-data ${CMAKE_SOURCE_DIR}/data/.assetgen-stamp
          ${P8_DATA_FILES}
  COMMENT "Encoding data/ for the web (Ogg Vorbis sounds, palette pictures, font subsets)"
  VERBATIM)
add_custom_target(web_data DEPENDS "${CMAKE_BINARY_DIR}/web-data.stamp")
add_dependencies(pocket-eight web_data)

# The scenarios and their levels, at /scenarios in the page's file system.
file(GLOB_RECURSE P8_SCENARIO_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/scenarios/*)

target_compile_definitions(pocket-eight PRIVATE P8_VERSION="${PROJECT_VERSION}")

set(P8_WEB_EXPORTS _main _p8_dump_state _p8_stats _p8_back _p8_storage_refused)
string(REPLACE ";" "," P8_WEB_EXPORTS "${P8_WEB_EXPORTS}")
target_link_options(pocket-eight PRIVATE
  "SHELL:-s ENVIRONMENT=web"
  "SHELL:-s ALLOW_MEMORY_GROWTH=1"
  "SHELL:-s INITIAL_MEMORY=67108864"
  "SHELL:-s FORCE_FILESYSTEM=1"
  "SHELL:-s EXPORTED_FUNCTIONS=${P8_WEB_EXPORTS}"
  "SHELL:-s EXPORTED_RUNTIME_METHODS=UTF8ToString"
  # SDL2's Web Audio code calls two of emscripten's JavaScript helpers that nothing else pulls
  # in (the names start with '$', which no shell or make line would keep: they sit in a file).
  "SHELL:-s DEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/library-funcs.json"
  -lidbfs.js
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/shell.js"
  "SHELL:--preload-file ${P8_WEB_DATA}@/data"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/tests/scenarios@/scenarios")
set_property(TARGET pocket-eight APPEND PROPERTY LINK_DEPENDS
             "${CMAKE_BINARY_DIR}/web-data.stamp" "${CMAKE_SOURCE_DIR}/web/shell.js"
             ${P8_SCENARIO_FILES})

# The site: the page, the game, its data, the manifest with its icons, the worker.
file(GLOB P8_WEB_PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
add_custom_target(site ALL
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/web-site ${CMAKE_BINARY_DIR} ${P8_WEB_DATA}
          ${CMAKE_SOURCE_DIR}/web ${CMAKE_BINARY_DIR}/site
  DEPENDS pocket-eight ${P8_WEB_PAGE_FILES} ${CMAKE_SOURCE_DIR}/scripts/web-site
  COMMENT "Putting the site together in ${CMAKE_BINARY_DIR}/site"
  VERBATIM)

if(EXISTS ${CMAKE_SOURCE_DIR}/tests/web/CMakeLists.txt)
  enable_testing()
  add_subdirectory(tests/web)
endif()
