#include "scenes/game_scene.h"

#include "cue/cue_controller.h"
#include "platform/audio.h"
#include "platform/scenes.h"
#include "platform/sprite.h"
#include "platform/ui_canvas.h"
#include "platform/ui_graphic.h"
#include "play/game_content.h"
#include "play/game_controller.h"
#include "play/notice_toasts.h"
#include "play/star_controller.h"
#include "scenes/back_key.h"
#include "scenes/cue_scene.h"
#include "scenes/game_scene_parts.h"
#include "scenes/scene_ui.h"
#include "shell/sound_manager.h"

namespace p8 {
namespace {

using namespace sceneui;

// The flying star of an earned star slot: an image that plays its sound when it is made.
SceneObject& buildStar(SceneObject* parent) {
  RectTransform& r = createRect("Star", parent);
  r.place({0.5f, 0.5f}, {40, 40});
  auto& img = r.object().addComponent<Image>();
  img.setSprite("star_full");
  img.setRaycastTarget(false);
  r.object().addComponent<AudioSource>(AudioClip::load("star"));
  r.object().addComponent<StarController>();
  return r.object();
}

}  // namespace

void buildGameScene() {
  SoundManager::ensure();

  // The controller is filled in while everything is built and woken at the end.
  SceneObject& gcObj = SceneObject::create("GameController");
  gcObj.setActive(false);
  auto& gc = gcObj.addComponent<GameController>();
  gcObj.addComponent<AudioSource>(AudioClip::load("game_start"));
  auto& backKey = gcObj.addComponent<GameBackKey>();
  backKey.gc = &gc;
  gc.privacyUrl = std::string(content::kPrivacyPolicyUrl);
  const gamescene::World world = gamescene::buildWorld(gc);

  // ---------------------------------------------------------------------------- interface
  SceneObject& cvObj = SceneObject::create("Canvas");
  auto& canvas = cvObj.addComponent<Canvas>();
  canvas.setSortingOrder(0);
  rectOf(cvObj);

  NoticeToasts& toasts = gamescene::buildHud(gc, cvObj);
  gamescene::buildWindows(gc, cvObj);

  // -------------------------------------------------------------- wipe and fade (on top)
  const Wipe cover = wipe(cvObj);
  gc.wipe.fadeInObj = cover.fills;
  gc.wipe.Ball = cover.ball;
  gc.wipe.Fade = cover.fade;

  // Cue sprites by the stored "Cue".
  for (int i = 0; i < content::kCueCount; ++i)
    gc.cues.push_back(Sprite::load("cue_" + std::to_string(i)));

  std::vector<Rect> clothAreas;
  for (const auto& l : world.layouts)  // a refused layout keeps its index with no cloth
    clothAreas.push_back(l ? Rect{l->clothCenter.x - l->clothSize.x * 0.5f,
                                  l->clothCenter.y - l->clothSize.y * 0.5f, l->clothSize.x,
                                  l->clothSize.y}
                           : Rect{});
  const CueScene cue = buildCueAndShot(
      gc, *world.cam, cvObj, {world.cue, world.tablesPots, world.hand, world.wrong, clothAreas});
  backKey.tutorial = cue.tutorial;
  // A toast waits for the cue's shot to stop rolling too.
  toasts.quiet = [levelQuiet = std::move(toasts.quiet), cc = Weak<CueController>(cue.cue)] {
    return levelQuiet() && !(cc && cc->state().ballsInMovement);
  };

  gcObj.setActive(true);
}

void registerGameScene() {
  SceneManager::registerScene("GameScene", [] { buildGameScene(); });
  Prefabs::add("Star", buildStar);
}

}  // namespace p8
