// The objects that outlive every scene, made once at the start of a run: the sound service,
// the interstitial pacer with the game's own advertisement cards, the screenshot key and the
// unscaled shader clock. And the game's scenes, registered by name.
#pragma once

namespace p8 {

// Creates whichever of the run's services does not exist yet; safe to call again.
void createRunServices();
// Its screenshot key ("ScreenCapt") and shader clock ("ScreenEffects") alone, for a scene
// built without the run (the showcase under test); safe to call again.
void createScreenObjects();

// Registers "SplashScene", "MenuScene" and "GameScene" (with their prefabs), and logs every
// scene change with its time on both clocks.
void registerGameScenes();

class App;

// The last try to save at the end of a run with a window: when changes are still waiting and
// cannot be saved within a second, the player is told on screen and the window stays for a few
// seconds so the words can be read. True when everything was saved.
bool finishSaving(App& app);

}  // namespace p8
