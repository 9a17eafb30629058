// The game scene "GameScene": camera, background, the table layouts, the cue ball, cue, guide
// and power control (ready for their components), the heads-up display, the four windows,
// toasts, the wipe and the fade, and the level play controller wired to all of them.
#pragma once

namespace p8 {

// Registers "GameScene" with the scene manager of the current app, and the scene's prefab
// "Star" (the flying star of an earned star slot).
void registerGameScene();

// Builds the scene's objects now (what the registered builder does).
void buildGameScene();

}  // namespace p8
