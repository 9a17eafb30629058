// The game scene's heads-up display: the bar along the top (pause, level, lives, timer, star
// bar, balls), the spin icon's slot, the toasts and the flying stars' parent.
#include <algorithm>

#include "platform/audio.h"
#include "platform/sprite.h"
#include "platform/ui_canvas.h"
#include "platform/ui_graphic.h"
#include "platform/ui_text.h"
#include "platform/ui_widgets.h"
#include "play/game_controller.h"
#include "play/global_game_handler.h"
#include "play/notfication_manager.h"
#include "scenes/game_scene_parts.h"
#include "scenes/scene_ui.h"

namespace p8::gamescene {
namespace {

using namespace sceneui;

// ------------------------------------------------------------------------------ pieces

// The level's start time as the display shows it until the first tick ends; a level with no
// countdown (no time at all) shows 00:00.
std::string startTimeText(GameController& gc) {
  const auto& level = gc.readLevel();
  return level ? formatCountdown(std::max(level->Time, 0.f)) : "--:--";
}

}  // namespace

NoticeToasts& buildHud(GameController& gc, SceneObject& cvObj) {
  // Heads-up display: a bar along the top.
  Image& bar = image("HudBar", cvObj, "ui/Panel", {0.5f, 1}, {1300, 96}, {0, -40},
                     {0.05f, 0.07f, 0.13f, 0.82f});
  SceneObject& hud = bar.object();
  roundButton("PauseBtn", cvObj, "icon_pause", {0, 1}, 78, {56, -48},
              [&gc] { gc.showWindow(GameWindow::Pause); });
  text("LevelCaption", hud, "LEVEL", 18, {0, 0.5f}, {120, 24}, {170, 22}, TextAnchor::MiddleCenter,
       true, kGold);
  gc.hud.Level = &text("Level", hud, "1", 40, {0, 0.5f}, {120, 46}, {170, -8});
  {
    Image& heart = image("LivesIcon", hud, "heart", {0, 0.5f}, {58, 58}, {290, 0});
    gc.hud.remainingLivesIcon = &heart.transform();
    gc.hud.remainingLivesTxt =
        &text("Lives", hud, "0", 40, {0, 0.5f}, {80, 50}, {362, 0}, TextAnchor::MiddleLeft);
    Image& clock = image("TimerIcon", hud, "timer", {0, 0.5f}, {58, 58}, {470, 0});
    gc.hud.TimerIcon = &clock.transform();
    gc.hud.timerTxt = &text("Timer", hud, startTimeText(gc), 40, {0, 0.5f}, {150, 50}, {570, 0},
                            TextAnchor::MiddleCenter);
  }
  {
    // Star bar: the fill is the potted fraction; the three slots sit at their thresholds.
    Image& track = image("StarBar", hud, "star_bar_bg", {0, 0.5f}, {320, 36}, {735, 0});
    Image& fill = image("Fill", track.object(), "star_bar_fill", {0.5f, 0.5f}, {320, 36});
    fill.setType(ImageType::Filled);
    fill.setFillMethod(FillMethod::Horizontal);
    fill.setFillOrigin(0);
    fill.setFillAmount(0);
    gc.hud.Fill = &fill;
    const float at3[3] = {0.2f, 0.58f, 0.8f};
    for (int i = 0; i < 3; ++i) {
      Image& slot = image("Star" + std::to_string(i), track.object(), "star_empty", {at3[i], 0.5f},
                          {54, 54}, {0, 2});
      gc.hud.Stars[static_cast<std::size_t>(i)] = &slot;
    }
    gc.hud.WinStar = Sprite::load("star_full");
  }
  {
    Image& balls = image("BallsIcon", hud, "ui_ball_8", {1, 0.5f}, {58, 58}, {-170, 0});
    gc.hud.BallsImg = &balls.transform();
    gc.hud.ballsTxt =
        &text("Balls", hud, "0/0", 40, {1, 0.5f}, {140, 50}, {-20, 0}, TextAnchor::MiddleCenter);
  }
  {
    // The spin panel's slot: the cue's scene part puts the small cue-ball icon here.
    RectTransform& spin = node("SpinIcon", cvObj, {1, 0}, {100, 100}, {-30, 10});
    gc.cuePositionUi = &node("SpinAnchor", spin.object(), {0.5f, 0.5f}, {4, 4}).object();
  }

  // Toasts: the template (inactive) and the parent the clones rise in. A toast rises 3 units
  // (193 points), so it starts below the middle and ends under the heads-up display.
  RectTransform& toasts = node("Toasts", cvObj, {0.5f, 0.5f}, {10, 10}, {0, -40});
  gc.hud.parent = &toasts.transform();
  {
    Image& bg = image("Toast", toasts.object(), "toast_bg", {0.5f, 0.5f}, {250, 70});
    SceneObject& t = bg.object();
    t.addComponent<CanvasGroup>().setAlpha(0);
    t.transform().setLocalScale({0, 0, 0});
    Image& icon = image("Icon", t, "heart", {0, 0.5f}, {52, 52}, {44, 0});
    Text& message =
        text("Message", t, "0", 36, {0, 0.5f}, {150, 56}, {150, 0}, TextAnchor::MiddleCenter);
    auto& nm = t.addComponent<NotficationManager>();
    nm.Message = &message;
    nm.icon = &icon;
    nm.NotficationIcons = {Sprite::load("heart"), Sprite::load("coin")};
    nm.notSounds = {AudioClip::load("coin")};
    t.addComponent<AudioSource>();
    t.setActive(false);
    gc.hud.messageObj = &nm;
  }
  // What the store had to say waits for a quiet table: no shot being judged, no level ending
  // (and, told by the scene once the cue is built, no shot rolling).
  NoticeToasts& notices = noticeToasts(cvObj, [&gc] {
    return !GlobalGameHandler::isShoot && !gc.state.gameOver && !gc.state.leavingLevel;
  });
  RectTransform& flying = node("FlyingStars", cvObj, {0.5f, 0.5f}, {10, 10});
  gc.hud.Cv = &flying.transform();
  return notices;
}

}  // namespace p8::gamescene
