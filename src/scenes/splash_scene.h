// The splash scene "SplashScene", the first scene of the game: the table picture with the
// logo, the progress bar and its blinking caption, the cover, and the splash controller that
// loads the menu behind them.
#pragma once

namespace p8 {

// Registers "SplashScene" with the scene manager of the current app.
void registerSplashScene();

// Builds the scene's objects now (what the registered builder does).
void buildSplashScene();

}  // namespace p8
