# The libraries of the browser build, as the targets the desktop build gets from Debian's
# packages (SDL2::SDL2, PkgConfig::SDL2X, SQLite::SQLite3, nlohmann_json::nlohmann_json,
# p8_bullet), made from the static libraries scripts/web-libs builds from Debian's source
# packages. P8_WEB_LIBS names that prefix (make web passes it).
if(NOT P8_WEB_LIBS OR NOT EXISTS "${P8_WEB_LIBS}/.complete")
  message(FATAL_ERROR "P8_WEB_LIBS must name a folder scripts/web-libs built (make web does this)")
endif()

function(p8_web_lib target)
  set(libs "")
  foreach(name ${ARGN})
    set(file "${P8_WEB_LIBS}/lib/lib${name}.a")
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "web library ${file} is missing: rebuild it with scripts/web-libs")
    endif()
    list(APPEND libs "${file}")
  endforeach()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_link_libraries(${target} INTERFACE ${libs})
endfunction()

p8_web_lib(SDL2::SDL2 SDL2)
target_include_directories(SDL2::SDL2 SYSTEM INTERFACE "${P8_WEB_LIBS}/include/SDL2")
p8_web_lib(PkgConfig::SDL2X SDL2_image SDL2_ttf SDL2_mixer freetype)
target_link_libraries(PkgConfig::SDL2X INTERFACE SDL2::SDL2)
p8_web_lib(SQLite::SQLite3 sqlite3)
target_include_directories(SQLite::SQLite3 SYSTEM INTERFACE "${P8_WEB_LIBS}/include")
p8_web_lib(p8_bullet BulletDynamics BulletCollision LinearMath)
target_include_directories(p8_bullet SYSTEM INTERFACE "${P8_WEB_LIBS}/include/bullet")

# nlohmann-json is headers only: Debian's own copy, through a folder that holds nothing else of
# the host's /usr/include.
set(P8_WEB_HOST_INCLUDE "${CMAKE_BINARY_DIR}/host-include")
file(MAKE_DIRECTORY "${P8_WEB_HOST_INCLUDE}")
if(NOT IS_SYMLINK "${P8_WEB_HOST_INCLUDE}/nlohmann")
  file(CREATE_LINK /usr/include/nlohmann "${P8_WEB_HOST_INCLUDE}/nlohmann" SYMBOLIC)
endif()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${P8_WEB_HOST_INCLUDE}")

# The game throws and catches (the level and table readers report a malformed file's first
# problem that way), so exceptions stay on, as on the desktop.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
