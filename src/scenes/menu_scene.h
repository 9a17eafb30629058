// The menu scene "MenuScene": the main page with its title pieces and buttons, the level map
// (one button per level file), the settings and shop pages, the play window, the background
// picker, the coin counter, the wipe and the fade, with the menu's controllers wired to them.
#pragma once

#include <nlohmann/json.hpp>

namespace p8 {

// Registers "MenuScene" with the scene manager of the current app, and the scene's prefab
// "Flag" (the map flag).
void registerMenuScene();

// Builds the scene's objects now (what the registered builder does).
void buildMenuScene();

// The menu's state for automation: the open page, the coin counter, each map level (open,
// locked, stars), the flag's level, each shop tile's label and the cue in use, the chosen
// background. Null when no menu scene is loaded.
nlohmann::json menuStateJson();

}  // namespace p8
