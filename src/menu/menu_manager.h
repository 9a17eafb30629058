// The controller of the menu scene: the four pages (main page, level map, settings, shop), the
// opening animation, the wipe over every page change, the menu buttons, the volume sliders,
// the coin counter with its count-up after a won level, and the level map with its flag.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menu/map_level.h"
#include "menu/menu_state.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/routine.h"

namespace p8 {

class AudioSource;
class Camera;
class ChangeBackground;
class Image;
class NotficationManager;
class PlayWindow;
class RectTransform;
class ScrollRect;
class Slider;
class Text;

// The menu's buttons; the scene names them as menuButtonName gives ("PLayBtn", "SettingsBtn",
// "ShopBtn", "BackBtn", "StartGameBtn").
enum class MenuButton { Play, Settings, Shop, Back, StartGame };
std::string_view menuButtonName(MenuButton b);
std::optional<MenuButton> menuButtonNamed(std::string_view name);

class MenuManager : public Component {
 public:
  // The controller of the current menu scene; null when none is loaded.
  static MenuManager* instance;

  ~MenuManager() override;

  // --- scene references, in the order the scene sets them ---
  Image* fade = nullptr;  // full-screen cover: revealed at the start, covered before a level
  Camera* cam = nullptr;
  Vec2 pos;                          // world point of the screen centre
  std::vector<Image*> fadeInObj;     // the wipe's fill images
  Image* Ball = nullptr;             // the wipe's emblem
  SceneObject* Menu = nullptr;       // root of the main page
  std::vector<Transform*> menuLogo;  // [0] the title group, [1] and [2] pieces that slide in
  Transform* playBtn = nullptr;
  std::vector<Image*> btnMat;  // images with the shine sweep ("_ShineLocation")
  SceneObject* menuPanel = nullptr;
  std::vector<Transform*> bottomBtn;
  AudioSource* Electricity = nullptr;
  SceneObject* mapPanel = nullptr;
  Text* scoreTxt = nullptr;  // the coin counter
  ScrollRect* Mp = nullptr;  // the level map's scroll view
  SpriteRef locked, Unlocked;
  Transform* coinsParent = nullptr;     // parent of the flying coins
  Transform* coinsTransform = nullptr;  // where they fly (the counter's icon)
  NotficationManager* messageObj = nullptr;
  Weak<SceneObject> Avatar;  // the map flag of the jump
  std::vector<MapLevel> level;
  SceneObject* settingPanel = nullptr;
  Slider* soundSlider = nullptr;
  Slider* MusicSlider = nullptr;
  std::vector<SpriteRef> bgImgs;  // one preview per background
  Image* showBgImg = nullptr;
  ScrollRect* bgScroll = nullptr;
  SceneObject* shopPanel = nullptr;
  PlayWindow* playWindow = nullptr;
  ChangeBackground* changeBackground = nullptr;
  std::string privacyUrl;  // http or https only

  // --- operations the scene's buttons, sliders and links call ---
  // The menu button dispatcher; a name it does not know is ignored.
  void menuBtn(const std::string& btn);
  void menuBtn(MenuButton btn);
  void setSoundVolume();
  void setMusicVolume();
  void showPrivacy();
  // Scrolls bgScroll so that target comes to the list's origin.
  void SnapTo(RectTransform& target);

  // --- operations of the map, the play window and the coin count ---
  void fadeIn();
  // Flies `count` coins from par to the counter, one every 0.3 s of game time, counting up.
  Routine setNotfication(std::string msg, SpriteRef notIcon, bool playSound, int notfSound,
                         Transform* par, int count);
  // Seconds as "mm:ss".
  static std::string SetTime(float timeToDisplay);
  void loadSettings();
  // Opens the entries up to the stored reached level and places the flag.
  void setMap();
  Routine setCenter(RectTransform* ii);
  Routine setAvatar(Transform* pos1, Transform* pos2);
  void setClicked(bool clicked) { state_.map.levelClicked = clicked; }

  // --- state, for the pages, the back key and automation ---
  const MenuState& state() const { return state_; }
  // The active page: "Menu", "Map", "Settings" or "Shop" ("" during no page).
  std::string openPage() const;
  MenuPage shownPage() const { return state_.page; }
  bool wipeCovering() const { return state_.wipeCovering; }
  // The level whose button carries a flag (the jump's flag once it has landed), 0 for none.
  int flagLevel() const;

  void awake() override { instance = this; }
  void start() override;
  void onDestroy() override;

 private:
  Routine Start();
  void pressPlay();
  void pressSettings();
  void pressBack();
  void openingAnimation();
  // Stops the tweens of the wipe's images where they stand (a newer wipe takes over).
  void stopWipeTweens();
  // Settings and Shop: the page they replace becomes the one Back returns to.
  void leaveForPage(MenuPage page);
  // Shows `page` and hides every other one.
  void showOnly(MenuPage page);
  SceneObject* pageObject(MenuPage page) const;
  // The counter shows `coins`.
  void showCoins(int coins);
  // The stored reached level, clamped to 1 .. one past the last entry (logged).
  int clampedReachLevel() const;
  MenuState state_;
  Weak<SceneObject> flagOf_;  // the flag placed without a jump
};

}  // namespace p8
