/*
 * Writes screen coordinates straight into the position and keeps the depth; the system pointer is
 * left alone unless SDL's video subsystem is running.
 */
#include "cue/follow_mouse.h"

#include <SDL.h>

#include "platform/input.h"

namespace p8 {

void FollowMouse::onEnable() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(SDL_DISABLE);
}

void FollowMouse::onDisable() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(SDL_ENABLE);
}

void FollowMouse::update() {
  const Vec2 s = Input::mousePosition();
  transform().setPosition({s.x, s.y, transform().position().z});
}

}  // namespace p8
