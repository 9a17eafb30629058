# The home folder the tests run with (cmake -DHOME=DIR -DMODE=prepare|check -P test-home.cmake):
# `prepare` empties it before the tests, `check` fails when any test left something there,
# which would have gone into a developer's own store, log, pictures or data folders.
if(MODE STREQUAL "prepare")
  file(REMOVE_RECURSE "${HOME}")
  file(MAKE_DIRECTORY "${HOME}")
elseif(MODE STREQUAL "check")
  file(GLOB_RECURSE left LIST_DIRECTORIES true "${HOME}/*" "${HOME}/.*")
  if(left)
    list(JOIN left "\n  " shown)
    message(FATAL_ERROR "the tests wrote into the home folder ${HOME}:\n  ${shown}")
  endif()
  message(STATUS "the home folder ${HOME} is still empty")
else()
  message(FATAL_ERROR "MODE is prepare or check")
endif()
