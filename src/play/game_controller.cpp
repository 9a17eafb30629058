/*
 * Runs one attempt at a level, from the scene's opening wipe to the fade into the next scene.
 * start() applies the stored choices and has init() read the level, check it against the scene and
 * lay out the table; the check comes first because SetTable and SetLevel index with the level's
 * numbers unchecked. update() then counts the time down, potted balls feed the star bar, and a
 * result window leads to gameBtn(), which loads the next scene. Much of the work happens later, in
 * waits, tweens and routines, so the flags in `state` (gameOver, pauseTime, timerIscounting) are
 * what keep these strands from overlapping.
 */
#include "play/game_controller.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/invoke.h"
#include "platform/mesh.h"
#include "platform/name_table.h"
#include "platform/particles.h"
#include "platform/routine.h"
#include "platform/scenes.h"
#include "platform/services.h"
#include "platform/sprite.h"
#include "platform/store.h"
#include "platform/tween.h"
#include "platform/ui_canvas.h"
#include "platform/ui_graphic.h"
#include "platform/ui_text.h"
#include "platform/ui_tween.h"
#include "platform/ui_widgets.h"
#include "play/game_manager.h"
#include "play/global_game_handler.h"
#include "play/global_variable.h"
#include "play/notfication_manager.h"
#include "shell/ad_manager.h"
#include "shell/sound_manager.h"
#include "shell/stored_keys.h"

namespace p8 {

// Set by awake() and cleared when that same controller is destroyed; null while no controller is
// awake.
GameController* GameController::instance = nullptr;
// When set, loadLevel reads this path from disk for the tutorial and numbered levels alike; the
// level number shown still comes from GlobalVariable::gameLevel.
std::optional<std::string> GameController::levelFileOverride;

namespace {

// Indexed by GameWindow, so the order must match the enum, the windows.window slots and the kOpen
// and kClose tables in showWindow.
constexpr std::string_view kWindowNames[4] = {"PauseWindow", "WinWindow", "LoseWindow",
                                              "ChangeBackground"};
// Indexed by GameButton; a reordering of the enum has to be repeated here.
constexpr std::string_view kButtonNames[3] = {"HomeBtn", "RestartBtn", "NextBtn"};

using tween::kHidden;
using tween::kShown;

void playEffect(ParticleSystem* p) {
  if (!p) return;
  // Activated before playing because closeWin, closeLose and gameBtn leave effect objects switched
  // off.
  p->object().setActive(true);
  p->play();
}

}  // namespace

std::string formatCountdown(float t) {
  // A tick takes a whole second off and the level ends at zero or below, so a fractional time
  // shows the ticks still to come (1.5 s is two ticks: "00:02"). Two digits of minutes show at
  // most 99:59; a longer time shows that until it is within reach. NaN and negatives show 0.
  constexpr double kMostShown = 99 * 60 + 59;
  // NaN fails t > 0 and takes the 0.0 branch. Clamping before the cast to int keeps a huge or
  // infinite time from overflowing it. For example, 61.2 rounds up to 62 and prints as "01:02".
  const double shown = t > 0 ? std::min(std::ceil(static_cast<double>(t)), kMostShown) : 0.0;
  const int total = static_cast<int>(shown);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", total / 60, total % 60);
  return buf;
}

GameController::~GameController() {
  // A controller that awoke later has already put itself here, and the older one going away must
  // not wipe it.
  if (instance == this) instance = nullptr;
}

const NamedOps* GameController::namedOps() const {
  // Built on the first call and shared by every controller, so the returned pointer stays valid.
  // The strings are the lookup keys: renaming a method leaves them alone, changing one breaks
  // whoever calls by that name.
  static const NamedOps ops = opsOf<GameController>({
      {"hideAllControls", &GameController::hideAllControls},
      {"ShowAllControls", &GameController::ShowAllControls},
      {"ballHideOn", &GameController::ballHideOn},
      {"showPrivacy", &GameController::showPrivacy},
  });
  return &ops;
}

// ------------------------------------------------------------------------------ set-up

void GameController::awake() {
  instance = this;
  // Starts hidden; activateControls(true) or BallHideOn() brings it up.
  if (ballHide) ballHide->setActive(false);
  GameManager::Instance().offlineMode = true;
}

void GameController::onDestroy() {
  if (instance == this) instance = nullptr;
}

int GameController::storedIndex(const char* key, int value, std::size_t size) const {
  if (value >= 0 && static_cast<std::size_t>(value) < size) return value;
  SDL_Log("GameScene: stored \"%s\" is %d, outside 0..%d; drawing entry 0 (the store keeps %d)",
          key, value, static_cast<int>(size) - 1, value);
  return 0;
}

void GameController::start() {
  // 1. Background material.
  if (Bg && !BgMat.empty())
    Bg->setSharedMaterial(BgMat[storedIndex("Bg", stored::bg(), BgMat.size())]);
  // 2. The start sound at the effects volume.
  gameStart = getComponent<AudioSource>();
  // Set before step 4 plays the sound, so that it does not start at another volume.
  if (gameStart) gameStart->setVolume(stored::soundVolume());
  // 3. Cue sprites.
  if (!cues.empty()) {
    const SpriteRef& cue = cues[storedIndex("Cue", stored::cue(), cues.size())];
    if (cueSprite) cueSprite->setSprite(cue);
    if (shotCueSprite) shotCueSprite->setSprite(cue);
  }
  // 4. Start sound; 5. wipe; 6. out of black.
  if (gameStart) gameStart->play();
  fadeIn();
  // The black clears from 1.2 s to 1.7 s, while the wipe that fadeIn began is still under way.
  WaitExtantion::Wait(*this, 1.2f, [this] {
    if (wipe.Fade) tween::fade(*wipe.Fade, 0.f, 0.5f);
  });
  // 7. Music, when the menu did not leave it playing.
  SoundManager::resume(SoundSource::Music);
  // 8. First run: the tutorial, at full volume unless the player chose one in the menu first.
  state.firstGameRun = stored::isFirstRun();
  // Here the flag means the stored first run alone, so a replayed tutorial leaves the volumes as
  // they are; the next line widens it to replays.
  if (state.firstGameRun) stored::fullVolumesUnlessSet();
  state.firstGameRun = playsTutorial();
  readLevel();  // before the replay flag is cleared: a restarted tutorial reads the tutorial
  GlobalVariable::replayTutorial = false;
  // 9, 10. Star bar and level.
  state.startedFillAmount = 0;
  // init() may refuse the level and ask for the menu, yet start() runs on, so the steps after it
  // must not rely on levelData.
  init();
  // 11. Shot flags of the last scene.
  GlobalGameHandler::clearAll();
  // 12. Coins at the start of this attempt.
  stored::setStartedCount(stored::score());
}

// The answer can change once replayTutorial is cleared, which is why start() keeps it in
// state.firstGameRun and later code reads that.
bool GameController::playsTutorial() {
  return stored::isFirstRun() || GlobalVariable::replayTutorial;
}

// With an override, firstRun and number play no part. A file that cannot be opened gives nullopt;
// otherwise it is read whole, in binary so that line ends stay as they are, and parsed.
std::optional<p8::Level> GameController::loadLevel(bool firstRun, int number) {
  if (!levelFileOverride) return p8::Level::load(levelResourceName(firstRun, number));
  std::ifstream in(*levelFileOverride, std::ios::binary);
  if (!in) {
    SDL_Log("GameScene: level file '%s' cannot be read", levelFileOverride->c_str());
    return std::nullopt;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return p8::Level::parse(ss.str(), *levelFileOverride);
}

const std::optional<p8::Level>& GameController::readLevel() {
  // levelRead_ records the attempt, not its success: a failed load stays nullopt and is not tried
  // again. It also stays set after failLevel empties levelData.
  if (!levelRead_) {
    levelData = loadLevel(playsTutorial(), GlobalVariable::gameLevel);
    levelRead_ = true;
  }
  return levelData;
}

// Both refusals come before the table or the counters are touched. failLevel empties levelData, so
// init has to return straight after it.
void GameController::init() {
  const int N = GlobalVariable::gameLevel;
  const std::string source = levelFileOverride.value_or(levelResourceName(state.firstGameRun, N));
  // Gives back what start() already read. replayTutorial is cleared by now, so a fresh read could
  // pick the numbered level where the tutorial was meant.
  readLevel();
  // Counted as played from its start, usable or not: a first run that never got past a bad
  // tutorial would otherwise bring every Play of the menu straight back to it.
  if (state.firstGameRun) stored::markTutorialStarted();
  std::string why;
  if (!levelData) {
    failLevel("'" + source + "' is missing or malformed");
    return;
  }
  if (!levelFitsScene(&why)) {
    failLevel("'" + source + "' does not fit the game scene: " + why);
    return;
  }

  state.pauseTime = false;
  SetBg();
  SetTable();
  // The slot's position is read when the wait ends, not when it is set up, so a slot that moves in
  // the first second is still met.
  WaitExtantion::Wait(*this, 1.f, [this] {
    if (!cuePositionUi) return;
    // Onto the slot in the table plane; each keeps its depth: the slot's own depth lies
    // inside the ball-hiding volume round the table, which would take the icon's touches.
    const Vec3 p = cuePositionUi->transform().position();
    for (SceneObject* o : {cuePosition, cuePositionCercle})
      if (o) o->transform().setPosition({p.x, p.y, o->transform().position().z});
  });
  if (hud.Level) hud.Level->setText(std::to_string(N));
  state.levelNumber = N;
  state.remainingLives = levelData->remainingLives;
  // Adds nothing; it is called so that the label shows the count assigned on the line above.
  setRaminingLives(0);
  state.tableMeshNumb = levelData->tableMeshNumb;
  state.timeRemaining = levelData->Time;
  state.totalBalls = levelData->totalBalls;
  shot.start(state.ballsUp());
  if (hud.ballsTxt)
    hud.ballsTxt->setText(std::to_string(state.potedBalls) + "/" +
                          std::to_string(state.totalBalls));
  // Triangles are listed by table layout; a layout with no entry, or an empty one, is passed over.
  if (levelData->hasTriangle) {
    auto t = static_cast<std::size_t>(levelData->tableMeshNumb);
    if (t < Triangle.size() && Triangle[t]) Triangle[t]->setActive(true);
  }
}

// Needs levelData to hold a level, which init tests first. Each check guards the indexing of the
// ones after it, and *why is written only when the result is false.
bool GameController::levelFitsScene(std::string* why) const {
  const p8::Level& l = *levelData;
  const int layouts = static_cast<int>(tableObject.size());
  if (l.tableMeshNumb < 0 || l.tableMeshNumb >= layouts) {
    *why = "tableMeshNumb " + std::to_string(l.tableMeshNumb) + " is not one of the " +
           std::to_string(layouts) + " table layouts";
    return false;
  }
  if (!tableObject[static_cast<std::size_t>(l.tableMeshNumb)]) {
    *why = "table layout " + std::to_string(l.tableMeshNumb) + " could not be read";
    return false;
  }
  // The tutorial shows layout 9, so at least 10 layouts are needed.
  if (state.firstGameRun && layouts <= 9) {
    *why = "the tutorial's table layout 9 is missing";
    return false;
  }
  // The tutorial is exempt because SetTable gives it cloth 0 whatever its tableNumber says.
  if (!state.firstGameRun &&
      (l.tableNumber < 0 || l.tableNumber >= static_cast<int>(tablesSprite.size()))) {
    *why = "tableNumber " + std::to_string(l.tableNumber) + " is not one of the " +
           std::to_string(tablesSprite.size()) + " table sprites";
    return false;
  }
  SceneObject* table = tableObject[static_cast<std::size_t>(l.tableMeshNumb)];
  SceneObject* container = table ? table->child(0) : nullptr;
  const int markers = container ? container->childCount() : 0;
  // SetLevel hands these entries straight to child(), so they must name existing markers: with 16
  // markers, 0 to 15 pass and 16 is refused.
  for (int i = 0; i < static_cast<int>(l.ballPos.size()); ++i)
    if (l.ballPos[static_cast<std::size_t>(i)] < 0 ||
        l.ballPos[static_cast<std::size_t>(i)] >= markers) {
      *why = "ballPos entry " + std::to_string(i) + " names marker " +
             std::to_string(l.ballPos[static_cast<std::size_t>(i)]) + " of " +
             std::to_string(markers);
      return false;
    }
  return true;
}

void GameController::failLevel(const std::string& why) {
  SDL_Log("GameScene: level %d cannot be played: %s; leaving the level", GlobalVariable::gameLevel,
          why.c_str());
  state.levelFailed = true;
  ++refusedLevels;
  // Either flag is enough to keep update() from starting a tick while the menu scene is being
  // loaded.
  state.gameOver = true;
  state.pauseTime = true;
  levelData.reset();
  SceneManager::loadScene("MenuScene");
}

void GameController::SetBg() {
  if (!cam || !Bg) return;
  // Places the size calculation just beyond the near plane. d * t is half the view's height at
  // that distance, scaled by 33, and 0.01745 turns degrees into radians. A near plane of 0.3 and a
  // 60 degree view give d = 0.31, t = 0.577 and h of about 5.9; at 16:9 the width is about 10.5.
  const float d = cam->nearClipPlane() + 0.01f;
  const float t = std::tan(cam->fieldOfView() * 0.017453292f * 0.5f);
  const float h = d * t * 33.f;
  Bg->transform().setLocalScale({h * cam->aspect(), h, 1});
}

void GameController::SetTable() {
  // Kept apart from tableMeshNumb because the tutorial always shows layout 9; it picks the white
  // ball's start below.
  std::size_t shown = 0;  // the layout in play
  if (state.firstGameRun) {
    shown = 9;
    if (tableSprite && !tablesSprite.empty()) tableSprite->setSprite(tablesSprite[0]);
    // Every layout goes off before layout 9 comes on, so one left active in the scene cannot show
    // under it.
    for (SceneObject* t : tableObject)
      if (t) t->setActive(false);
    if (tableObject.size() > 9 && tableObject[9]) tableObject[9]->setActive(true);
  } else {
    // Unchecked here: levelFitsScene has already held tableNumber to the sprite list, and
    // tableMeshNumb to the layouts.
    if (tableSprite)
      tableSprite->setSprite(tablesSprite[static_cast<std::size_t>(levelData->tableNumber)]);
    for (std::size_t i = 0; i < tableObject.size(); ++i)
      if (tableObject[i])
        tableObject[i]->setActive(static_cast<int>(i) == levelData->tableMeshNumb);
    shown = static_cast<std::size_t>(levelData->tableMeshNumb);
  }
  SetLevel();
  // Null when the layout has no start of its own; the white ball then stays where the scene put
  // it.
  White_Ball_Pos =
      shown < whiteBallStarts.size() && shown < tableObject.size() && tableObject[shown]
          ? whiteBallStarts[shown]
          : nullptr;
  if (White_Ball_Pos && White_Ball) {
    White_Ball->transform().setPosition(White_Ball_Pos->transform().position());
    White_Ball->transform().setRotation(White_Ball_Pos->transform().rotation());
  }
}

void GameController::SetLevel() {
  SceneObject* container =
      tableObject[static_cast<std::size_t>(levelData->tableMeshNumb)]->child(0);
  // Follows the order of ballPos and keeps repeats: {3, 5, 3} gives marker 3, marker 5 and marker
  // 3 again.
  ballsPosition.clear();
  for (int pos : levelData->ballPos) ballsPosition.push_back(container->child(pos));
  // Hides the look of every marker, used or not, but leaves the objects in place, since
  // ballsPosition points at them.
  for (int i = 0; i < container->childCount(); ++i)
    if (auto* mesh = container->child(i)->getComponent<MeshDrawer>()) mesh->setEnabled(false);
  state.ballsNumb = levelData->ballNumb;
}

// Fills the wipe to half over 1.5 s. At 0.5 s the ball fades in, grows for 1 s and shrinks for 1
// s, and 0.3 s later the wipe empties. That second fill starts at about 2.8 s, well after the
// first has ended, so the two never drive the same image together.
void GameController::fadeIn() {
  for (Image* img : wipe.fadeInObj)
    if (img) tween::fillAmount(*img, 0.5f, 1.5f);
  WaitExtantion::Wait(*this, 0.5f, [this] {
    if (!wipe.Ball) return;
    tween::fade(*wipe.Ball, 1.f, 0.3f);
    tween::scaleTo(wipe.Ball->transform(), Vec3{3, 3, 0}, 1.f).then([this] {
      tween::scaleTo(wipe.Ball->transform(), kHidden, 1.f).then([this] {
        WaitExtantion::Wait(*this, 0.3f, [this] {
          for (Image* img : wipe.fadeInObj)
            if (img) tween::fillAmount(*img, 0.f, 1.5f);
        });
      });
    });
  });
}

// ------------------------------------------------------------------------------ play

void GameController::setRaminingLives(int amount) {
  // The icon list is tested here because its first entry is read before setNotfication can look at
  // messageObj. The toast carries the change and the label below the new total: 3 lives and an
  // amount of -1 show "-1" and "2".
  if (hud.messageObj && !hud.messageObj->NotficationIcons.empty())
    setNotfication(std::to_string(amount), hud.messageObj->NotficationIcons[0], false, 0);
  if (hud.remainingLivesIcon) {
    Transform* icon = hud.remainingLivesIcon;
    // The shrink starts from the end of the growth, so the icon swells and settles over 1 s in
    // all. The pointer is copied so that the callback does not need the controller.
    tween::scaleTo(*icon, 3.f, 0.5f).then([icon] { tween::scaleTo(*icon, 1.f, 0.5f); });
  }
  state.remainingLives += amount;
  if (hud.remainingLivesTxt) hud.remainingLivesTxt->setText(std::to_string(state.remainingLives));
}

void GameController::setPotedBalls(int poted) {
  // Adds to the count rather than setting it: 4 potted of 9 and a call with 2 shows "6/9".
  state.potedBalls += poted;
  if (hud.ballsTxt)
    hud.ballsTxt->setText(std::to_string(state.potedBalls) + "/" +
                          std::to_string(state.totalBalls));
  if (hud.BallsImg) {
    Transform* img = hud.BallsImg;
    tween::scaleTo(*img, 5.f, 0.5f).then([img] { tween::scaleTo(*img, 1.f, 0.5f); });
    tween::shakeScale(*img, 0.5f, Vec3{2, 2, 2}, 10, 90.f, true);
  }
  // Held back 1 s, the time the icon takes to swell and settle.
  WaitExtantion::Wait(*this, 1.f, [] { SoundManager::play(Sfx::Coin, SoundSource::Effects); });
}

void GameController::update() {
  // timerIscounting lets one tick run at a time; without it every frame would start another.
  // pauseTime and gameOver are tested before a tick starts, not during it.
  if (state.timeRemaining > 0 && !state.pauseTime && !state.gameOver && !state.timerIscounting) {
    startRoutine(*this, setTimer());
    // The flag makes the warning start once, since this branch is reached on every later tick. A
    // level that begins with 10 or less warns from its first tick.
    if (state.timeRemaining <= 10 && !state.timeIsRuningOut) {
      state.timeIsRuningOut = true;
      SoundManager::play(Sfx::WarningTick, SoundSource::Warning);
      if (hud.TimerIcon) tween::scaleTo(*hud.TimerIcon, 1.5f, 1.f).setLoops(-1, Loop::Yoyo);
    }
  }
}

// One displayed second: 2 s of game time.
Routine GameController::setTimer() {
  state.timerIscounting = true;
  // A level time of 90 therefore lasts about 180 s of game time.
  co_await waitSeconds(2.f);
  state.timeRemaining -= 1.f;
  if (state.timeRemaining <= 0) {
    // Set before the window opens; openPause refuses to open once gameOver is true.
    state.gameOver = true;
    state.pauseTime = true;
    SoundManager::stop(SoundSource::Warning);
    showWindow(GameWindow::Lose);
  }
  if (hud.timerTxt) hud.timerTxt->setText(formatCountdown(state.timeRemaining));
  // Cleared last, so update() cannot start the next tick before the label shows this one.
  state.timerIscounting = false;
}

// ------------------------------------------------------------------------------ controls

void GameController::activateControls(bool active) {
  // Switches the objects at once, where hideAllControls shrinks the gauge and slides the tray
  // away.
  if (powerControl) powerControl->setActive(active);
  if (ballHide) ballHide->setActive(active);
  if (hud.accuracy) hud.accuracy->object().setActive(active);
  if (hud.ballpots) hud.ballpots->object().setActive(active);
  if (targetLines) targetLines->setActive(active);
}

void GameController::hideAllControls() {
  if (ballHide) ballHide->setActive(false);
  if (powerCueMain) powerCueMain->setEnabled(false);
  if (hud.accuracy) tween::scaleTo(*hud.accuracy, kHidden, 0.5f);
  // The tray does not leave yet: the routine waits for the potted balls still on their way to it.
  startRoutine(*this, HidePotedBallObj());
  if (targetLines) targetLines->setActive(false);
}

void GameController::ShowAllControls() {
  if (cueTargetLine) cueTargetLine->setActive(true);
  if (tableCue) {
    const auto& gb = GameManager::Instance().balls;
    if (!gb.empty() && gb[0]) {
      const Vec3 b = gb[0]->transform().position();
      const Vec3 c = tableCue->transform().position();
      // The cue takes the ball's x and y but keeps its own depth, so its place in the drawing
      // order does not change.
      tableCue->transform().setPosition({b.x, b.y, c.z});
    }
    for (auto* d : tableCue->getComponentsInChildren<SpriteDrawer>(true)) d->setEnabled(true);
  }
  if (hud.ballpots && hud.BallpotsPos) {
    // Must come before the new slide, or the slide away and the slide back would both drive the
    // tray's x.
    stopTrayLeaving();
    tween::localMoveX(*hud.ballpots, hud.BallpotsPos->localPosition().x - 0.7f, 3.f);
  }
  if (targetLines) targetLines->setActive(true);
}

void GameController::stopTrayLeaving() {
  // The two go together: the gauge's return is started by the end of the tray's slide, so either
  // may be the one running.
  trayAway_.kill();
  gaugeBack_.kill();
}

void GameController::ballHideOn() { startRoutine(*this, BallHideOn()); }

Routine GameController::BallHideOn() {
  co_await waitSeconds(1.6f);
  if (ballHide) ballHide->setActive(true);
}

Routine GameController::HidePotedBallObj() {
  co_await waitUntil([this] {
    // A ball destroyed on its way (never reaching the removal point) no longer waits.
    std::erase_if(potedBallsObj, [](const Weak<SceneObject>& w) { return !w; });
    return potedBallsObj.empty();
  });
  if (!hud.ballpots || !hud.BallpotsPos) co_return;
  stopTrayLeaving();  // one slide away at a time
  // The tween is tied to the tray, not to this object, so its callback checks that the controller
  // still exists.
  Weak<GameController> self = this;
  // Measured from BallpotsPos, not from the tray's present place, so repeated slides do not add
  // up. The gauge grows back once the tray has gone.
  trayAway_ =
      tween::localMoveX(*hud.ballpots, hud.BallpotsPos->localPosition().x + 8.f, 3.f).then([self] {
        if (GameController* g = self.get(); g && g->hud.accuracy)
          g->gaugeBack_ = tween::scaleTo(*g->hud.accuracy, Vec3{0.5f, 4, 1}, 0.5f);
      });
}

// ------------------------------------------------------------------------------ windows

std::string_view windowName(GameWindow w) { return kWindowNames[static_cast<std::size_t>(w)]; }
std::optional<GameWindow> windowNamed(std::string_view name) {
  return namedIn<GameWindow>(kWindowNames, name);
}
std::string_view gameButtonName(GameButton b) { return kButtonNames[static_cast<std::size_t>(b)]; }
std::optional<GameButton> gameButtonNamed(std::string_view name) {
  return namedIn<GameButton>(kButtonNames, name);
}

std::optional<GameWindow> GameController::activeWindow() const {
  // The last open one in window order.
  std::optional<GameWindow> open;
  // Later slots win: with the pause window (0) and the background picker (3) both open, the picker
  // is returned.
  for (std::size_t i = 0; i < windows.window.size(); ++i)
    if (SceneObject* w = windows.window[i]; w && w->activeSelf()) open = static_cast<GameWindow>(i);
  return open;
}

std::string GameController::getActiveWindow() const {
  const std::optional<GameWindow> w = activeWindow();
  // The slot cannot be null here, because activeWindow skips empty ones.
  return w ? windows.window[static_cast<std::size_t>(*w)]->name() : "Empty";
}

void GameController::showWindow(const std::string& wd) {
  // An unknown name does nothing.
  if (const std::optional<GameWindow> w = windowNamed(wd)) showWindow(*w);
}

void GameController::showWindow(GameWindow wd) {
  // Opening and closing of each window, in window order.
  using Step = void (GameController::*)();
  static constexpr Step kOpen[4] = {&GameController::openPause, &GameController::openWin,
                                    &GameController::openLose, &GameController::openBackground};
  static constexpr Step kClose[4] = {&GameController::closePause, &GameController::closeWin,
                                     &GameController::closeLose, &GameController::closeBackground};
  const std::size_t i = static_cast<std::size_t>(wd);
  // One call both opens and closes, by the window's present state. A window that closes with an
  // animation stays active until it ends, so a call meanwhile closes it again. The null test here
  // is what lets the open and close methods use their own slot unchecked.
  if (SceneObject* w = windows.window[i]) (this->*(w->activeSelf() ? kClose[i] : kOpen[i]))();
}

void GameController::showStoredBgPreview() {
  if (windows.showBgImg && !windows.bgImgs.empty())
    windows.showBgImg->setSprite(
        windows.bgImgs[storedIndex("Bg", stored::bg(), windows.bgImgs.size())]);
}

void GameController::selectBg(std::size_t index) {
  if (!windows.Selected || index >= windows.bgs.size()) return;
  Transform* entry = windows.bgs[index];
  // Made a child of the entry so that it scrolls along with it; position and scale are then set
  // afresh, as the new parent may alter them.
  windows.Selected->setParent(entry);
  windows.Selected->setPosition(entry->position());
  windows.Selected->setLocalScale(kShown);
}

void GameController::openPause() {
  // Once the level is decided only its result window opens.
  if (state.gameOver) return;
  showStoredBgPreview();
  // Set without notifying, so that showing the stored volume does not count as the player moving
  // the slider.
  if (windows.soundSlider) windows.soundSlider->setValueWithoutNotify(stored::soundVolume());
  if (windows.MusicSlider) windows.MusicSlider->setValueWithoutNotify(stored::musicVolume());
  SoundManager::play(Sfx::UiOpen, SoundSource::Effects);
  state.pauseTime = true;
  state.gamePaused = true;
  windows.window[0]->setActive(true);
  if (CanvasGroup* g = windows.popup[0]) {
    tween::fade(*g, 1.f, 1.2f);
    // The buttons pop in once the panel has its full size, and the list is put at its top (1) at
    // the same moment.
    tween::scaleTo(g->transform(), kShown, 0.7f).then([this] {
      for (Transform* b : windows.pauseWindwBtn)
        if (b) tween::scaleTo(*b, kShown, 0.3f);
      if (windows.pauseWindowScroll) windows.pauseWindowScroll->setVerticalNormalizedPosition(1.f);
    });
  }
}

void GameController::closePause() {
  SoundManager::play(Sfx::UiClose, SoundSource::Effects);
  // The sound is kept out of hidePause because levelEndSteps closes the window silently.
  hidePause();
}

void GameController::hidePause() {
  // Lets update() count again, unless the level is already over.
  state.pauseTime = false;
  state.gamePaused = false;
  for (Transform* b : windows.pauseWindwBtn)
    if (b) tween::scaleTo(*b, kHidden, 0.3f);
  if (CanvasGroup* g = windows.popup[0]) {
    tween::fade(*g, 0.f, 0.3f);
    SceneObject* w = windows.window[0];
    // The window stays active for the 0.7 s the panel takes to shrink; switched off sooner, the
    // animation would not be seen.
    tween::scaleTo(g->transform(), kHidden, 0.7f).setEase(Ease::InOutBack).then([w] {
      w->setActive(false);
    });
  } else {
    windows.window[0]->setActive(false);
  }
}

void GameController::levelEndSteps() {
  // The balls roll on behind the pause window and the background picker, so a level can end
  // with either open: they close (silently) and leave the result window alone on screen.
  if (windows.window[3] && windows.window[3]->activeSelf()) closeBackground();
  if (windows.window[0] && windows.window[0]->activeSelf()) hidePause();
  GameManager::Instance().resetAllData();
  // Comes after hidePause, which clears pauseTime. Until openWin or openLose sets pauseTime again,
  // gameOver alone holds the countdown.
  state.gameOver = true;
  hideAllControls();
  if (SoundManager::playing(SoundSource::Warning)) SoundManager::stop(SoundSource::Warning);
  // The music returns later: about 6 s after a win (3 + 3) and 2 s after a loss (1 + 1).
  SoundManager::music(false);
}

void GameController::storeUnlock() {
  // From the level the map showed as reached, never from the tutorial; the stored value never
  // goes down.
  if (state.firstGameRun) return;
  // With level 7 reached, winning level 7 raises the stored level, while winning level 4 again
  // changes nothing.
  if (state.levelNumber == GlobalVariable::reachedLevel)
    stored::raiseReachLevel(stored::levelAfter(state.levelNumber));
}

void GameController::openWin() {
  // The unlock is the win's, whichever of the window's buttons follows.
  storeUnlock();
  AdManager::requestInterstitial();
  windows.window[1]->setActive(true);
  activateControls(false);
  startRoutine(*this, setWinVfx());
  levelEndSteps();
  // The pause flag waits 3 s; levelEndSteps has already set gameOver, so no tick starts in
  // between.
  WaitExtantion::Wait(*this, 3.f, [this] {
    state.pauseTime = true;
    WaitExtantion::Wait(*this, 3.f, [] { SoundManager::music(true); });
  });
}

// Waits in game time.
Routine GameController::setWinVfx() {
  // The waits here and below add up to 6.1 s, then 0.3 s more for the cup, so the buttons appear
  // at about 6.4 s, shortly after the music is back.
  constexpr float kConfettiWaits[3] = {1.f, 1.f, 0.5f};
  for (std::size_t i = 0; i < 3; ++i) {
    playEffect(windows.winConfetti[i]);
    SoundManager::play(Sfx::ConfettiPop, SoundSource::Effects);
    co_await waitSeconds(kConfettiWaits[i]);
  }
  constexpr float kStarWaits[3] = {1.5f, 1.5f, 0.6f};
  for (std::size_t i = 0; i < 3; ++i) {
    playEffect(windows.winStars[i]);
    // Counts on from Sfx::Star, so the three star sounds must stay next to each other in the enum,
    // in playing order.
    SoundManager::play(static_cast<Sfx>(static_cast<int>(Sfx::Star) + static_cast<int>(i)),
                       SoundSource::Effects);
    co_await waitSeconds(kStarWaits[i]);
  }
  SoundManager::play(Sfx::Win, SoundSource::Jingle);
  if (windows.winCup) {
    tween::fade(*windows.winCup, 1.f, 0.8f);
    ParticleSystem* glow = windows.cupGlow;
    tween::scaleTo(windows.winCup->transform(), kShown, 1.f).setEase(Ease::InOutBack).then([glow] {
      playEffect(glow);
    });
  }
  co_await waitSeconds(0.3f);
  for (Transform* b : windows.winWindBtn)
    if (b) tween::scaleTo(*b, kShown, 0.25f);
}

void GameController::closeWin() {
  activateControls(true);
  for (ParticleSystem* c : windows.winConfetti)
    if (c) c->object().setActive(false);
  state.gameOver = false;
  for (Transform* b : windows.winWindBtn)
    if (b) tween::scaleTo(*b, kHidden, 0.25f);
  SceneObject* w = windows.window[1];
  // Leaves the buttons time for their 0.25 s shrink before the window disappears.
  WaitExtantion::Wait(*this, 0.5f, [w] { w->setActive(false); });
}

void GameController::openLose() {
  AdManager::requestInterstitial();
  activateControls(false);
  playEffect(windows.loseParticle);
  levelEndSteps();
  SoundManager::play(Sfx::Lose, SoundSource::Jingle);
  // The window itself comes 1 s after the loss, so the particles and the jingle start before it.
  WaitExtantion::Wait(*this, 1.f, [this] {
    SoundManager::play(Sfx::UiOpen, SoundSource::Effects);
    state.pauseTime = true;
    windows.window[2]->setActive(true);
    startRoutine(*this, setLoseVfx());
    WaitExtantion::Wait(*this, 1.f, [] { SoundManager::music(true); });
    for (Transform* b : windows.loseWindBtn)
      if (b) tween::scaleTo(*b, kShown, 0.3f);
  });
}

// Waits in real time.
Routine GameController::setLoseVfx() {
  auto popIn = [](Transform* t) {
    if (t) tween::scaleTo(*t, kShown, 0.5f).setEase(Ease::InOutBack);
  };
  // The cup pops in at once, the stars after 1 s and the buttons after 2 s.
  popIn(windows.loseCup);
  co_await waitRealtime(1.f);
  for (Transform* s : windows.loseWindStars) popIn(s);
  co_await waitRealtime(1.f);
  for (Transform* b : windows.loseWindBtn) popIn(b);
}

void GameController::closeLose() {
  activateControls(true);
  if (windows.loseParticle) {
    windows.loseParticle->object().setActive(false);
    windows.loseParticle->stop();
  }
  state.gameOver = false;
  SoundManager::play(Sfx::UiClose, SoundSource::Effects);
  for (Transform* b : windows.loseWindBtn)
    if (b) tween::scaleTo(*b, kHidden, 0.3f);
  windows.window[2]->setActive(false);
}

void GameController::openBackground() {
  windows.window[3]->setActive(true);
  if (CanvasGroup* g = windows.popup[1]) {
    tween::fade(*g, 1.f, 1.2f);
    tween::moveX(g->transform(), 0.f, 0.7f);
  }
  if (windows.Selected && !windows.bgs.empty()) {
    // The marker must sit on its entry before SnapTo, which scrolls to wherever the marker is.
    selectBg(static_cast<std::size_t>(storedIndex("Bg", stored::bg(), windows.bgs.size())));
    SnapTo(*windows.Selected);
  }
}

void GameController::closeBackground() {
  // Refreshed first, so the pause window shows the newly chosen background as the picker slides
  // off.
  showStoredBgPreview();
  if (CanvasGroup* g = windows.popup[1]) {
    tween::fade(*g, 0.f, 0.3f);
    SceneObject* w = windows.window[3];
    tween::moveX(g->transform(), -20.f, 0.7f).then([w] { w->setActive(false); });
  } else {
    windows.window[3]->setActive(false);
  }
}

void GameController::SnapTo(Transform& target) {
  if (!windows.bgScroll || !windows.bgScroll->content()) return;
  // Brings the layout up to date first; positions read from a stale layout would scroll to the
  // wrong place.
  Canvas::forceUpdateCanvases();
  RectTransform* content = windows.bgScroll->content();
  const Transform& view = windows.bgScroll->transform();
  const Vec3 c = view.inverseTransformPoint(content->transform().position());
  const Vec3 t = view.inverseTransformPoint(target.position());
  // The content's origin minus the target's place, both in the scroll view's space. Content at y
  // 50 and a target at y -150 give 200. Scrolling moves both alike, so the result does not depend
  // on the present scroll.
  content->setAnchoredPosition({c.x - t.x, c.y - t.y});
}

// ------------------------------------------------------------------------------ stars

void GameController::setFillStars() {
  // Each call moves the bar on by one more share: from 0.3 with a percentage of 0.25 it goes to
  // 0.55. The same sum is kept in state, so the next call starts from the full value even if the
  // tween is still running.
  const float target = state.startedFillAmount + state.percentage();
  state.startedFillAmount += state.percentage();
  if (hud.Fill) {
    Image* fill = hud.Fill;
    // The bar ends on the exact 32-bit sum the stars are judged on: the tween's last step,
    // from + (target - from), can miss it by an ulp.
    tween::fillAmount(*fill, target, 0.25f).then([fill, target] { fill->setFillAmount(target); });
  }
  // Well after the 0.25 s fill has ended, so the check reads the finished bar.
  WaitExtantion::Wait(*this, 1.1f, [this] { starCheck(); });
}

// The checks read the bar as it is when they run.
float GameController::starFill() const {
  // Without a bar the running sum stands in for it, capped at 1.
  return hud.Fill ? hud.Fill->fillAmount() : std::min(state.startedFillAmount, 1.f);
}

void GameController::starCheck() {
  // Star k needs starsCount to be k - 1, so stars come in order and once each. A bar at 0.85 with
  // no stars yet gives the first now and the other two about 0.1 s later. Both waits are equally
  // long, so the third star relies on the second, set up first, having run first.
  if (starFill() > 0.2f && state.starsCount == 0) awardStar(1);
  WaitExtantion::Wait(*this, 0.1f, [this] {
    if (starFill() > 0.58f && state.starsCount == 1) awardStar(2);
  });
  WaitExtantion::Wait(*this, 0.1f, [this] {
    if (starFill() > 0.8f && state.starsCount == 2) awardStar(3);
  });
}

void GameController::awardStar(int k) {
  // Raised before the star is made, so it counts even when the prefab gives nothing to show.
  state.starsCount = k;
  if (k == 1) stored::markPlayedLevel(state.starsCount);
  SceneObject* made = Prefabs::instantiate("Star", hud.Cv ? &hud.Cv->object() : nullptr);
  if (!made) return;
  made->transform().setLocalPosition({0, 0, 0});
  // The callbacks below run over more than a second, in which the star may be destroyed, so each
  // step tests it again.
  Weak<SceneObject> star = made;
  Image* slot = hud.Stars[static_cast<std::size_t>(k - 1)];
  SpriteRef look = hud.WinStar;
  // The star grows, flies to its slot, hands it the winning look, then shrinks and is destroyed:
  // about 1.4 s in all (0.3 + 0.3 + 0.25 + 0.3 + 0.25). The slot gets its look even if the star
  // has gone by then.
  WaitExtantion::Wait(*this, 0.3f, [star, slot, look] {
    if (!star) return;
    tween::scaleTo(star->transform(), 4.f, 0.3f).then([star, slot, look] {
      if (!star || !slot) return;
      star->transform().setParent(&slot->transform());
      tween::moveTo(star->transform(), slot->transform().position(), 0.25f)
          .then([star, slot, look] {
            if (slot && look) slot->setSprite(look);
            if (!star) return;
            tween::scaleTo(star->transform(), kHidden, 0.25f).setDelay(0.3f).then([star] {
              if (star) destroy(*star.get());
            });
          });
    });
  });
}

// ------------------------------------------------------------------------------ leaving

void GameController::fadeOutTo(const std::string& scene, float seconds) {
  // Holds its own copy of the name, as the load runs after the caller's string may be gone.
  auto load = [scene] { SceneManager::loadScene(scene); };
  if (wipe.Fade)
    tween::fade(*wipe.Fade, 1.f, seconds).then(load);
  else
    load();
}

void GameController::gameBtn(const std::string& btn) {
  if (const std::optional<GameButton> b = gameButtonNamed(btn)) gameBtn(*b);
}

void GameController::gameBtn(GameButton btn) {
  state.leavingLevel = true;
  if (btn == GameButton::Home || btn == GameButton::Restart) {
    // showWindow toggles, and activeWindow names open windows only, so this closes the window.
    if (const std::optional<GameWindow> open = activeWindow()) showWindow(*open);
    // init has already marked the tutorial as started, so the stored first run cannot be counted
    // on to bring it back; this flag makes the next start() read it again.
    if (btn == GameButton::Restart && state.firstGameRun) GlobalVariable::replayTutorial = true;
    const std::string scene =
        btn == GameButton::Home ? "MenuScene" : SceneManager::activeSceneName();
    WaitExtantion::Wait(*this, 0.5f, [this, scene] { fadeOutTo(scene, 0.25f); });
    return;
  }
  // Reached by Next alone. It too goes to the menu scene, which can learn of the win from this
  // flag.
  GlobalVariable::gameIsWin = true;
  if (state.firstGameRun) {
    WaitExtantion::Wait(*this, 0.5f, [this] { fadeOutTo("MenuScene", 0.25f); });
    return;
  }
  if (windows.cupGlow) windows.cupGlow->object().setActive(false);
  for (ParticleSystem* s : windows.winStars)
    if (s) s->object().setActive(false);
  // The cup fades for 0.25 s and the screen for 1.5 s after it, so the scene changes about 1.75 s
  // after the tap.
  if (windows.winCup)
    tween::fade(*windows.winCup, 0.f, 0.25f).then([this] { fadeOutTo("MenuScene", 1.5f); });
  else
    fadeOutTo("MenuScene", 1.5f);
}

// ------------------------------------------------------------------------------ settings

void GameController::setBg(int bgNumb) {
  // Tested against the materials before anything changes, so an index without a material is
  // neither shown nor stored. selectBg checks its own list separately.
  if (bgNumb < 0 || static_cast<std::size_t>(bgNumb) >= BgMat.size()) {
    SDL_Log("GameScene: background %d does not exist; ignored", bgNumb);
    return;
  }
  selectBg(static_cast<std::size_t>(bgNumb));
  if (Bg) Bg->setSharedMaterial(BgMat[static_cast<std::size_t>(bgNumb)]);
  stored::setBg(bgNumb);
}

void GameController::setSoundVolume() {
  if (!windows.soundSlider) return;
  // The value goes to the sound and to the store together; openPause later reads the store back
  // into the slider.
  SoundManager::setEffectsLevel(windows.soundSlider->value());
  stored::setSoundVolume(windows.soundSlider->value());
}

void GameController::setMusicVolume() {
  if (!windows.MusicSlider) return;
  SoundManager::setMusicLevel(windows.MusicSlider->value());
  stored::setMusicVolume(windows.MusicSlider->value());
}

void GameController::showPrivacy() {
  if (!Application::openURL(privacyUrl))
    SDL_Log("GameScene: the privacy-policy address is not a web address; nothing opened");
}

// ------------------------------------------------------------------------------ toasts

void GameController::setNotfication(const std::string& msg, const SpriteRef& notIcon,
                                    bool playSound, int notfSound) {
  // Without a message object the toast is dropped silently, so callers need no test of their own
  // unless they read its icons.
  if (hud.messageObj)
    NotficationManager::show(*hud.messageObj, hud.parent, msg, notIcon, playSound, notfSound);
}

}  // namespace p8
