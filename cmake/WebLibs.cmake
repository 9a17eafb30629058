# The libraries of the browser build, as the targets the desktop build gets from Debian's
# packages (SDL2::SDL2, PkgConfig::SDL2X, SQLite::SQLite3, nlohmann_json::nlohmann_json,
# p8_bullet), made from the static libraries scripts/web-libs builds from Debian's source
# packages. P8_WEB_LIBS names that prefix (make web passes it).
if(NOT P8_WEB_LIBS OR NOT EXISTS "${P8_WEB_LIBS}/.complete")
  message(FATAL_ERROR "P8_WEB_LIBS must name a folder scripts/web-libs built (make web does this)")
endif()

# Each an INTERFACE library under the desktop's target name (an alias): emcc's sysroot holds
# SDL 1 headers on the system search path, so SDL2's folder must come in as a plain -I, which an
# imported target's folders would not.
function(p8_web_lib target)
  set(libs "")
  foreach(name ${ARGN})
    set(file "${P8_WEB_LIBS}/lib/lib${name}.a")
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "web library ${file} is missing: rebuild it with scripts/web-libs")
    endif()
    list(APPEND libs "${file}")
  endforeach()
  string(MAKE_C_IDENTIFIER "p8_web_${target}" impl)
  add_library(${impl} INTERFACE)
  target_link_libraries(${impl} INTERFACE ${libs})
  if(NOT target STREQUAL impl)
    add_library(${target} ALIAS ${impl})
  endif()
endfunction()

p8_web_lib(SDL2::SDL2 SDL2)
target_include_directories(p8_web_SDL2__SDL2 INTERFACE "${P8_WEB_LIBS}/include/SDL2")
p8_web_lib(PkgConfig::SDL2X SDL2_image SDL2_ttf SDL2_mixer freetype)
target_link_libraries(p8_web_PkgConfig__SDL2X INTERFACE p8_web_SDL2__SDL2)
p8_web_lib(SQLite::SQLite3 sqlite3)
target_include_directories(p8_web_SQLite__SQLite3 SYSTEM INTERFACE "${P8_WEB_LIBS}/include")
p8_web_lib(p8_bullet_libs BulletDynamics BulletCollision LinearMath)
add_library(p8_bullet INTERFACE)
target_link_libraries(p8_bullet INTERFACE p8_web_p8_bullet_libs)
target_include_directories(p8_bullet SYSTEM INTERFACE "${P8_WEB_LIBS}/include/bullet")

# nlohmann-json and tweeny are headers only: Debian's own copies, through a folder that holds
# nothing else of the host's /usr/include.
set(P8_WEB_HOST_INCLUDE "${CMAKE_BINARY_DIR}/host-include")
file(MAKE_DIRECTORY "${P8_WEB_HOST_INCLUDE}")
foreach(dir nlohmann tweeny)
  if(NOT IS_SYMLINK "${P8_WEB_HOST_INCLUDE}/${dir}")
    file(CREATE_LINK /usr/include/${dir} "${P8_WEB_HOST_INCLUDE}/${dir}" SYMBOLIC)
  endif()
endforeach()
add_library(p8_web_json INTERFACE)
target_include_directories(p8_web_json SYSTEM INTERFACE "${P8_WEB_HOST_INCLUDE}")
add_library(nlohmann_json::nlohmann_json ALIAS p8_web_json)

# The game throws and catches (the level and table readers report a malformed file's first
# problem that way), so exceptions stay on, as on the desktop.
add_compile_options(-fexceptions)
# The coroutine types come from libc++'s experimental header (platform/coroutine.h).
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)
