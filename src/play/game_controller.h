// The level play controller of the game scene: loads the level definition, lays out table,
// background, cue sprites and heads-up display, counts lives, potted balls and time, fills the
// star bar, opens the pause, win, lose and background windows and leaves the level.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"
#include "platform/render.h"
#include "platform/routine.h"
#include "platform/tween.h"
#include "play/level.h"
#include "play/level_state.h"
#include "play/shot_rules.h"

namespace p8 {

class AudioSource;
class Camera;
class CanvasGroup;
class Image;
class MeshDrawer;
class NotficationManager;
class ParticleSystem;
class ScrollRect;
class Slider;
class SpriteDrawer;
class Text;

// What the level play controller shows, as the scene builder made it: the heads-up display
// (with the tray, the gauge, the toasts and the flying stars), the four windows, and the wipe
// and fade over the scene.
// The level's windows, in the order of GameWindows::window, and the result windows' buttons;
// the scene names them as windowName and gameButtonName give (one table each).
enum class GameWindow { Pause, Win, Lose, ChangeBackground };
enum class GameButton { Home, Restart, Next };
std::string_view windowName(GameWindow w);
std::optional<GameWindow> windowNamed(std::string_view name);
std::string_view gameButtonName(GameButton b);
std::optional<GameButton> gameButtonNamed(std::string_view name);

struct GameHud {
  Text* Level = nullptr;
  Text* remainingLivesTxt = nullptr;
  Transform* remainingLivesIcon = nullptr;
  Text* ballsTxt = nullptr;
  Transform* BallsImg = nullptr;
  Text* timerTxt = nullptr;
  Transform* TimerIcon = nullptr;
  Transform* accuracy = nullptr;
  Transform* ballpots = nullptr;
  Transform* BallpotsPos = nullptr;
  Image* Fill = nullptr;
  std::array<Image*, 3> Stars{};
  SpriteRef WinStar;
  Transform* Cv = nullptr;  // parent of the flying stars, made from the prefab "Star"
  NotficationManager* messageObj = nullptr;
  Transform* parent = nullptr;
};

struct GameWindows {
  std::array<SceneObject*, 4> window{};  // Pause, Win, Lose, ChangeBackground
  std::array<CanvasGroup*, 2> popup{};
  std::vector<Transform*> pauseWindwBtn;
  ScrollRect* pauseWindowScroll = nullptr;
  Slider* soundSlider = nullptr;
  Slider* MusicSlider = nullptr;
  std::vector<SpriteRef> bgImgs;
  Image* showBgImg = nullptr;
  std::vector<Transform*> bgs;
  Transform* Selected = nullptr;
  ScrollRect* bgScroll = nullptr;
  Image* winCup = nullptr;
  ParticleSystem* cupGlow = nullptr;
  std::vector<Transform*> winWindBtn;
  std::array<ParticleSystem*, 3> winStars{};
  std::array<ParticleSystem*, 3> winConfetti{};
  Transform* loseCup = nullptr;
  std::vector<Transform*> loseWindStars;
  std::vector<Transform*> loseWindBtn;
  ParticleSystem* loseParticle = nullptr;
};

struct GameWipe {
  Image* Fade = nullptr;
  std::vector<Image*> fadeInObj;
  Image* Ball = nullptr;
};

class GameController : public Component {
 public:
  // The controller of the current game scene; null when none is loaded.
  static GameController* instance;
  // Automation (--level-file): when set, the level definition is read from this file instead
  // of the level resource. Outside input, so it is parsed like any level file.
  static std::optional<std::string> levelFileOverride;
  // The definition the game scene plays: the tutorial on a first run, else level `number`
  // (or the override file). Nothing (logged) when it is missing or malformed.
  static std::optional<p8::Level> loadLevel(bool firstRun, int number);
  // Whether the next game scene plays the tutorial: on a first run, and after Restart in it.
  static bool playsTutorial();
  // This scene's level definition, read on the first call (the scene builder's start-time text
  // or the set-up) and kept, so a scene start reads and checks the file once.
  const std::optional<p8::Level>& readLevel();

  GameController() = default;
  ~GameController() override;

  // Runs before the rack's and the cue's set-up, which read the level.
  int executionOrder() const override { return -100; }
  const NamedOps* namedOps() const override;

  // --- operations other parts call ---
  void setPotedBalls(int poted);
  void setRaminingLives(int remainingLivesCount);
  void setFillStars();
  // Opens the window, or closes it when it is open; a name that is no window is ignored.
  void showWindow(GameWindow w);
  void showWindow(const std::string& wd);
  // The name of the open window ("Empty" for none), and the window itself.
  std::string getActiveWindow() const;
  std::optional<GameWindow> activeWindow() const;
  // The result windows' buttons; a name that is none of them is ignored.
  void gameBtn(GameButton btn);
  void gameBtn(const std::string& btn);
  void setBg(int bgNumb);
  void setSoundVolume();
  void setMusicVolume();
  void SnapTo(Transform& target);
  void showPrivacy();
  void setNotfication(const std::string& msg, const SpriteRef& notIcon, bool playSound,
                      int notfSound);
  void hideAllControls();
  void activateControls(bool active);
  void ShowAllControls();
  // Starts BallHideOn on this controller.
  void ballHideOn();
  // The routines that follow a shot end; the shot resolution starts them on a host of its
  // choice: the ball-hiding volume back 1.6 s of game time later, and the potted-ball tray
  // away once it is empty.
  Routine BallHideOn();
  Routine HidePotedBallObj();
  // A potted ball is on its way to the tray: the tray stops sliding away, and the gauge stops
  // growing back in its place, if the last shot end started them. Each is a tween of its own
  // that would otherwise outlast the tray's slide in and take the tray (with the ball) away
  // again, or put the gauge back over it.
  void stopTrayLeaving();

  // --- run-time state (read by the rack, the balls and the cue) ---
  // The level's counters and flags; the rules change them, the windows and the HUD show them.
  LevelState state;
  std::optional<p8::Level> levelData;
  std::vector<SceneObject*> ballsPosition;
  std::vector<Weak<SceneObject>> balls;
  shot_rules::ShotRecord shot;  // the shot in play (from the level's start to its first strike)
  std::vector<Weak<SceneObject>> potedBallsObj;
  SceneObject* White_Ball_Pos = nullptr;
  // Levels refused in this process (failLevel): the command line tells automation by its exit.
  static inline int refusedLevels = 0;

  // --- scene references (set by the scene builder) ---
  // Table.
  std::vector<SceneObject*> tableObject;      // index 9 is the tutorial's layout
  std::vector<SceneObject*> whiteBallStarts;  // per layout: the cue ball's start spot
  std::vector<SceneObject*> Triangle;
  SpriteDrawer* tableSprite = nullptr;
  std::vector<SpriteRef> tablesSprite;
  SceneObject* White_Ball = nullptr;
  // Background.
  Camera* cam = nullptr;
  MeshDrawer* Bg = nullptr;
  std::vector<MaterialRef> BgMat;
  // Cue.
  SpriteDrawer* cueSprite = nullptr;
  SpriteDrawer* shotCueSprite = nullptr;
  std::vector<SpriteRef> cues;
  SceneObject* cuePosition = nullptr;
  SceneObject* cuePositionCercle = nullptr;
  SceneObject* cuePositionUi = nullptr;
  // Handles the cue's own components hand over at their set-up (they own these objects):
  // the power control's object and its table cue's drawer (`cueMain`), the cue on the table
  // and the guide-line object (`targetLine`).
  SceneObject* powerControl = nullptr;
  SpriteDrawer* powerCueMain = nullptr;
  SceneObject* tableCue = nullptr;
  SceneObject* cueTargetLine = nullptr;
  SceneObject* targetLines = nullptr;
  SceneObject* ballHide = nullptr;
  // Presentation.
  GameHud hud;
  GameWindows windows;
  GameWipe wipe;
  // Sound: the controller's own source, fetched at set-up.
  AudioSource* gameStart = nullptr;
  // The privacy-policy address (a setting of the scene; http or https only).
  std::string privacyUrl;

  // --- engine hooks ---
  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

 private:
  void init();
  bool levelRead_ = false;
  Tween trayAway_, gaugeBack_;  // HidePotedBallObj's slide away and the gauge's return after it
  void SetBg();
  void SetTable();
  void SetLevel();
  void fadeIn();
  bool levelFitsScene(std::string* why) const;
  void failLevel(const std::string& why);
  int storedIndex(const char* key, int value, std::size_t size) const;
  float starFill() const;
  void starCheck();
  void awardStar(int k);
  void fadeOutTo(const std::string& scene, float seconds);
  void openPause();
  void closePause();
  void hidePause();
  void openWin();
  // Stores the next level as reached after a win of the reached one.
  void storeUnlock();
  void closeWin();
  void openLose();
  void closeLose();
  void openBackground();
  void closeBackground();
  void levelEndSteps();
  void selectBg(std::size_t index);
  void showStoredBgPreview();
  Routine setTimer();
  Routine setWinVfx();
  Routine setLoseVfx();
};

// "{0:00}:{1:00}" of the countdown: minutes and seconds of the whole seconds left (a fraction
// counts as a full tick), each two digits, at most 99:59, and 00:00 once time is up.
std::string formatCountdown(float timeRemaining);

}  // namespace p8
