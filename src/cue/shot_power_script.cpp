#include "cue/shot_power_script.h"

#include <algorithm>
#include <cmath>

#include "cue/cue_controller.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/invoke.h"
#include "platform/sprite.h"
#include "play/game_controller.h"
#include "play/game_manager.h"
#include "play/global_game_handler.h"

namespace p8 {

ShotPowerScript* ShotPowerScript::instance = nullptr;

const NamedOps* ShotPowerScript::namedOps() const {
  static const NamedOps ops =
      opsOf<ShotPowerScript>({{"deactivate", &ShotPowerScript::deactivate}});
  return &ops;
}

void ShotPowerScript::awake() { instance = this; }

void ShotPowerScript::onDestroy() {
  if (instance == this) instance = nullptr;
}

void ShotPowerScript::start() {
  instance = this;
  if (SceneObject* w = SceneObject::find("WhiteBall")) cueScript = w->getComponent<CueController>();
  if (cue) initialPos = cue->transform().position();
  setIndicatorColor();
  if (shotColorIndicator) initColor = shotColorIndicator->color();
  // The level play controller shows and hides the control and its table cue through these.
  if (GameController* gc = GameController::instance) {
    gc->powerControl = &object();
    if (cueMain)
      if (SceneObject* art = cueMain->findChild("CueSprite"))
        gc->powerCueMain = art->getComponent<SpriteDrawer>();
  }
}

float ShotPowerScript::pointerHeight() const {
  // At the camera's scale but not through its place: a shaking camera (a lost life shakes
  // it) would add its shake to the pull.
  if (!cam) return 0;
  return Input::mousePosition().y / cam->pixelsPerUnit();
}

float ShotPowerScript::pullFraction() const {
  if (!cue || !posEnd) return 0;
  const float full = posEnd->transform().position().y - initialPos.y;
  if (full == 0) return 0;
  return std::fabs((cue->transform().position().y - initialPos.y) / full);
}

int ShotPowerScript::powerOfPull() const { return int(pullFraction() * float(kMaxPower)); }

void ShotPowerScript::setIndicatorColor() {
  if (!shotColorIndicator || !cue) return;
  // From a dark grey at rest to a light one at full power.
  const float g = (std::min(pullFraction(), 1.f) * 130.f + 80.f) / 255.f;
  Color c = shotColorIndicator->color();
  shotColorIndicator->setColor({g, g, g, c.a});
}

void ShotPowerScript::deactivate() { mouseDown = false; }

void ShotPowerScript::onPointerDown() {
  mouseDown = true;
  initYPos = pointerHeight();
  deactivateDone = false;
  if (cueMain) initMainCuePos = cueMain->transform().position();
  if (cueMainMoveTo) initMainCouPositionDetector = cueMainMoveTo->transform().position();
  if (SceneObject* hand = GameManager::Instance().ballHand.get()) hand->setActive(false);
}

void ShotPowerScript::update() {
  GameController* gc = GameController::instance;
  if (!gc || !gc->state.canShoot || !mouseDown || deactivateDone || !cue || !posEnd) return;
  // The cue follows the finger down its track, from rest to the end mark.
  const float Y = initialPos.y + (pointerHeight() - initYPos);
  const float endY = posEnd->transform().position().y;
  Transform& t = cue->transform();
  const Vec3 p = t.position();
  t.setPosition({p.x, std::min(std::max(Y, endY), initialPos.y), p.z});
  if (cueMain) {
    // The table cue slides back along its own axis with the pull: on the mark at full power.
    const Vec3 to = initMainCouPositionDetector - initMainCuePos;
    const float f = pullFraction();
    if (f >= 1)
      cueMain->transform().setPosition(initMainCouPositionDetector);
    else
      cueMain->transform().setPosition(initMainCuePos + to * f);
  }
  setIndicatorColor();
}

void ShotPowerScript::onPointerUp() {
  mouseDown = false;
  invoke(*this, "deactivate", 0.5f);
  deactivateDone = true;
  if (cueScript) {
    cueScript->steps = powerOfPull();
    if (cueScript->steps >= 1) {
      cueScript->shouldShot = true;
      if (cueMain)
        for (auto* d : cueMain->getComponentsInChildren<SpriteDrawer>(true)) d->setEnabled(false);
      GlobalGameHandler::isShoot = true;
      if (GameController* gc = GameController::instance; gc && gc->ballHide)
        gc->ballHide->setActive(false);
    }
  }
  if (cue) cue->transform().setPosition(initialPos);
  if (cueMain) cueMain->transform().setPosition(initMainCuePos);
  if (shotColorIndicator) shotColorIndicator->setColor(initColor);
}

}  // namespace p8
