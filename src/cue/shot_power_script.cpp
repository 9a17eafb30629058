#include "cue/shot_power_script.h"

#include <algorithm>
#include <cmath>

#include "cue/cue_controller.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/invoke.h"
#include "platform/sprite.h"
#include "platform/time.h"
#include "platform/ui_rect.h"
#include "platform/ui_text.h"
#include "play/game_controller.h"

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
  if (cue) initialPos = cue->transform().position();
  setIndicatorColor();
  if (shotColorIndicator) initColor = shotColorIndicator->color();
}

float ShotPowerScript::pointerHeight() const {
  // At the camera's scale but not through its place: a shaking camera (a lost life shakes
  // it) would add its shake to the pull.
  if (!cam) return 0;
  return Input::mousePosition().y / cam->pixelsPerUnit();
}

float ShotPowerScript::pullFractionAt(float y) const {
  if (!posEnd) return 0;
  const float full = posEnd->transform().position().y - initialPos.y;
  if (full == 0) return 0;
  return std::fabs((y - initialPos.y) / full);
}

float ShotPowerScript::pullFraction() const {
  return cue ? pullFractionAt(cue->transform().position().y) : 0;
}

int ShotPowerScript::powerOfPull() const { return int(pullFraction() * float(kMaxPower)); }

int ShotPowerScript::powerAtRelease() const {
  if (trail_.empty()) return powerOfPull();
  const double before = Time::unscaledTime() - CueController::kLiftOffSeconds;
  float y = initialPos.y;  // a pull shorter than the window has not been held: no power
  for (const PullSample& p : trail_)
    if (p.time <= before) y = p.y;
  return int(pullFractionAt(y) * float(kMaxPower));
}

void ShotPowerScript::setIndicatorColor() {
  if (!shotColorIndicator || !cue) return;
  // From a dark grey at rest to white at full power.
  const float g = (std::min(pullFraction(), 1.f) * 175.f + 80.f) / 255.f;
  Color c = shotColorIndicator->color();
  shotColorIndicator->setColor({g, g, g, c.a});
}

void ShotPowerScript::deactivate() { mouseDown = false; }

// A pull is taken only while the cue takes one (from the last shot's resolution until the
// strike): a press while the balls roll, or before their shot is judged, moves nothing.
void ShotPowerScript::onPointerDown() {
  if (!cueScript || !cueScript->takesPull()) return;
  pullTaken_ = true;
  mouseDown = true;
  initYPos = pointerHeight();
  deactivateDone = false;
  if (cueMain) initMainCuePos = cueMain->transform().position();
  if (cueMainMoveTo) initMainCouPositionDetector = cueMainMoveTo->transform().position();
  if (ballHand) ballHand->setActive(false);
  trail_.clear();
}

void ShotPowerScript::showReadout() {
  if (!readout || !cue || !cam) return;
  const Vec3 c = cue->transform().position();
  const Vec3 s = cam->worldToScreenPoint({c.x + readoutDx, c.y + readoutDy, c.z});
  if (auto* r = readout->object().getComponent<RectTransform>()) r->setAnchoredPosition({s.x, s.y});
  readout->setText(std::to_string(std::min(powerOfPull(), kMaxPower)));
  readout->object().setActive(true);
}

void ShotPowerScript::update() {
  if (!game || !pullTaken_ || !cueScript->takesPull() || !mouseDown || deactivateDone || !cue ||
      !posEnd)
    return;
  // The cue follows the finger down its track, from rest to the end mark.
  const float Y = initialPos.y + (pointerHeight() - initYPos);
  const float endY = posEnd->transform().position().y;
  Transform& t = cue->transform();
  const Vec3 p = t.position();
  t.setPosition({p.x, std::min(std::max(Y, endY), initialPos.y), p.z});
  trail_.push_back({Time::unscaledTime(), t.position().y});
  // Keep the newest sample at least the protection window old, and all after it.
  const double old = Time::unscaledTime() - CueController::kLiftOffSeconds;
  while (trail_.size() >= 2 && trail_[1].time <= old) trail_.pop_front();
  if (cueMain) {
    // The table cue slides back along its own axis by half the pull, and stops on the mark.
    const Vec3 to = initMainCouPositionDetector - initMainCuePos;
    const float room = to.length();
    const float slide = (initialPos.y - t.position().y) * 0.5f;
    if (room <= 0 || slide >= room)
      cueMain->transform().setPosition(initMainCouPositionDetector);
    else
      cueMain->transform().setPosition(initMainCuePos + to * (slide / room));
  }
  setIndicatorColor();
  showReadout();
}

void ShotPowerScript::onPointerUp() {
  if (!pullTaken_) return;
  pullTaken_ = false;
  mouseDown = false;
  invoke(*this, "deactivate", 0.5f);
  deactivateDone = true;
  if (readout) readout->object().setActive(false);
  if (cueScript) {
    const int power = powerAtRelease();
    cueScript->requestStrike(power);
    if (power >= 1) {
      if (cueMain)
        for (auto* d : cueMain->getComponentsInChildren<SpriteDrawer>(true)) d->setEnabled(false);
      if (game && game->ballHide) game->ballHide->setActive(false);
    }
  }
  trail_.clear();
  if (cue) cue->transform().setPosition(initialPos);
  if (cueMain) cueMain->transform().setPosition(initMainCuePos);
  if (shotColorIndicator) shotColorIndicator->setColor(initColor);
}

}  // namespace p8
