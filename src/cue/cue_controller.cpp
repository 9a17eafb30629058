#include "cue/cue_controller.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "cue/cue_spin_controller.h"
#include "cue/shot_power_script.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/invoke.h"
#include "platform/line.h"
#include "platform/physics_config.h"
#include "platform/routine.h"
#include "platform/sprite.h"
#include "platform/time.h"
#include "platform/ui_canvas.h"
#include "play/game_controller.h"
#include "play/game_manager.h"
#include "play/global_game_handler.h"
#include "shell/sound_manager.h"
#include "shell/stored_keys.h"
#include "table/ball_controller.h"
#include "table/spawn_balls.h"

namespace p8 {

CueController* CueController::instance = nullptr;

namespace {

// Unit vector, or zero for a length of 1e-5 or less (the aim has no direction then).
Vec3 unitOrZero(Vec3 v) {
  const float l = v.length();
  return l > 1e-5f ? v / l : Vec3{};
}

float wrapDegrees(float deg) {
  float d = std::fmod(deg, 360.f);
  return d < 0 ? d + 360.f : d;
}

bool isOrUnder(const SceneObject* o, const SceneObject* root) {
  return o && root && (o == root || o->transform().isChildOf(root->transform()));
}

// The cue ball's name as an object-ball number, or 0 when it is not a number.
int ballNumber(const std::string& name) {
  try {
    std::size_t used = 0;
    const int n = std::stoi(name, &used);
    return used == name.size() ? n : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace

const NamedOps* CueController::namedOps() const {
  static const NamedOps ops = opsOf<CueController>({
      {"ShowAllControllers", &CueController::ShowAllControllers},
      {"getNewWhiteBallPosition", &CueController::getNewWhiteBallPosition},
  });
  return &ops;
}

CueController::~CueController() {
  if (instance == this) instance = nullptr;
}

void CueController::awake() {
  instance = this;
  GameManager::Instance().cueController = this;
}

void CueController::registerWithRack() {
  SpawnBalls* rack = SpawnBalls::instnace;
  if (!rack) return;
  SpawnBalls::CueHooks& h = rack->cueHooks;
  h.owner = this;
  h.shotUnresolved = [this] { return state_.dataSent; };
  h.opponentBallsStoped = [this] { return state_.opponentBallsStoped; };
  h.endMotion = [this] {
    state_.ballsInMovement = false;
    state_.dataSent = false;
    state_.shotMyTurnDone = false;
  };
  h.cue = [this] { return cue ? &cue->transform() : nullptr; };
  h.setTurnOffline = [this] { setTurnOffline(); };
}

float CueController::cueAngle() const {
  return cue ? wrapDegrees(cue->transform().eulerAngles().z) : 0.f;
}

void CueController::start() {
  GameManager& gm = GameManager::Instance();
  // 1. Sounds: the shared game sounds for everyone, the cue ball's own for the strike.
  gm.audioSources.clear();
  if (audioController)
    for (AudioSource* s : audioController->getComponents<AudioSource>())
      gm.audioSources.push_back(s);
  audioSources = object().getComponents<AudioSource>();
  // 2. Game-wide handles.
  gm.ballHand = ballHand;
  gm.cueController = this;
  // 3. The hand icon on the start spot. (The power control and the guide's lines are the
  // scene builder's to hand.)
  if (ballHand && game && game->White_Ball_Pos) {
    const Vec3 p = game->White_Ball_Pos->transform().position();
    ballHand->transform().setPosition({p.x, p.y, -0.7218f});
  }
  // 5. The guide.
  targetLine = guide;
  // 6.
  gm.showTargetLines = true;
  // 7. The cast radius is the ball's own.
  if (auto* sc = getComponent<SphereCollider>())
    radius = sc->radius() * transform().localScale().x;
  else
    SDL_Log("CueController: the cue ball has no sphere collider; the guide casts a point");
  // 8.
  rb = getComponent<Rigidbody>();
  // 9. The cue on the ball.
  if (cue) {
    const Vec3 b = transform().position();
    cue->transform().setPosition({b.x, b.y, cue->transform().position().z});
  }
  // 10, 11.
  state_.opponentBallsStoped = true;
  if (ballHand) ballHand->setActive(false);
  // The rack's motion watch reaches the shot state and the shot end through these.
  registerWithRack();
}

void CueController::update() {
  // A release ends the drag before its frame's motion is read: that motion may be the mouse's
  // jump to its next press, queued behind the release. A release while play is paused (on a
  // popup's button) ends it too.
  if (Input::getMouseButtonUp(0)) {
    if (displayTouched) liftOff();
    displayTouched = false;
  }
  if (!game || !(game->state.gameOver || game->state.gamePaused)) {
    if (!state_.spinShowed && !powerHeld()) rotateCue();
    if (Input::getMouseButtonDown(0)) {
      state_.pendingPower.reset();
      state_.lastPower = 0;
      displayTouched = true;
      isFirstTouch = true;
      trail_.clear();
      pressAt_ = Input::mousePosition();
      pressTime_ = Time::unscaledTime();
      pressTravel_ = 0;
      tapEligible_ = canAim() && !GameManager::Instance().hasCueInHand && !pressIsOnControl();
    }
  }
  if (displayTouched) trackTouch();
  // Where the pointer stands at the end of every frame: a frame's drag speed is its motion
  // from here, from the first frame of a touch on.
  if (cam) {
    const Vec2 s = Input::mousePosition();
    touchMousePos = cam->screenToWorldPoint({s.x, s.y, 0});
  }
}

bool CueController::powerHeld() const {
  return ShotPowerIndicator && ShotPowerIndicator->mouseDown;
}

bool CueController::canAim() const {
  if (game && (game->state.gameOver || game->state.gamePaused)) return false;
  return cue && !state_.spinShowed && !powerHeld() && !state_.ballsInMovement &&
         !state_.movingWhiteBall;
}

void CueController::setCueAngle(float degrees) {
  if (!cue) return;
  const Vec3 e = cue->transform().eulerAngles();
  cue->transform().setEulerAngles({wrapDegrees(e.x), wrapDegrees(e.y), wrapDegrees(degrees)});
  drawTargetLines();
}

void CueController::turnBy(float degrees) { setCueAngle(cueAngle() + degrees); }

bool CueController::pressIsOnControl() const {
  const SceneObject* p = Input::get().pressedObject();
  return isOrUnder(p, fineTune) || isOrUnder(p, ShotPowerInd) || isOrUnder(p, cueSpinObject);
}

void CueController::trackTouch() {
  const double now = Time::unscaledTime();
  pressTravel_ = std::max(pressTravel_, (Input::mousePosition() - pressAt_).length());
  if (!cue) return;
  trail_.push_back({now, cueAngle()});
  // Keep the newest sample that is at least the protection window old, and all after it.
  while (trail_.size() >= 2 && trail_[1].time <= now - kLiftOffSeconds) trail_.pop_front();
}

void CueController::liftOff() {
  const double now = Time::unscaledTime();
  // The angle the cue had the protection window before the lift (at the press for a shorter
  // touch): the finger's last motion as it lifts turns nothing.
  if (!trail_.empty() && cue && !state_.ballsInMovement && !state_.movingWhiteBall) {
    float keep = trail_.front().angle;
    for (const AimSample& a : trail_)
      if (a.time <= now - kLiftOffSeconds) keep = a.angle;
    if (keep != cueAngle()) setCueAngle(keep);
  }
  trail_.clear();
  const float travel = std::max(pressTravel_, (Input::mousePosition() - pressAt_).length());
  const bool tap =
      tapEligible_ && now - pressTime_ <= kTapSeconds + 1e-9 && travel < kDragThreshold;
  tapEligible_ = false;
  if (!tap || !cam || !canAim() || GameManager::Instance().hasCueInHand) return;
  const Vec2 s = Input::mousePosition();
  const std::optional<Vec3> to = tapTarget(cam->screenToWorldPoint({s.x, s.y, 0}));
  if (!to) return;
  const Vec3 b = transform().position();
  setCueAngle(std::atan2(to->y - b.y, to->x - b.x) * kRad2Deg);
}

std::optional<Vec3> CueController::tapTarget(Vec3 at) const {
  if (game && game->state.tableMeshNumb >= 0 &&
      std::size_t(game->state.tableMeshNumb) < clothAreas.size() &&
      !clothAreas[std::size_t(game->state.tableMeshNumb)].contains({at.x, at.y}))
    return std::nullopt;
  // An object ball under the finger (a finger is wider than the ball on a phone: a quarter
  // of a radius of slack) is aimed full, through its centre.
  Vec3 to = at;
  float best = radius * 1.25f;
  const auto& balls = GameManager::Instance().balls;
  for (std::size_t k = 1; k < balls.size(); ++k) {
    const SceneObject* o = balls[k].get();
    if (!o || !o->activeInHierarchy() || o->layer() == kLayerPottedBall) continue;
    const Vec3 p = o->transform().position();
    const float d = std::hypot(p.x - at.x, p.y - at.y);
    if (d <= best) {
      best = d;
      to = p;
    }
  }
  const Vec3 b = transform().position();
  if (std::hypot(to.x - b.x, to.y - b.y) <= radius) return std::nullopt;
  return to;
}

void CueController::rotateCue() {
  if (state_.movingWhiteBall || state_.ballsInMovement || !cue) return;
  const Vec3 e = cue->transform().eulerAngles();
  // A touch on the fine-tune wheel is the wheel's: it turns the cue by its own rule.
  const bool onWheel = fineTune && Input::get().pressedObject() == fineTune;
  float t = 0;
  if (powerHeld() || onWheel || !displayTouched || isFirstTouch) {
    isFirstTouch = false;
  } else if (cam) {
    const float mx = Input::getAxis("Mouse X");
    const float my = Input::getAxis("Mouse Y");
    const Vec2 s = Input::mousePosition();
    const Vec3 w = cam->screenToWorldPoint({s.x, s.y, 0});
    const Vec3 b = transform().position();
    // Circling the ball turns the cue with the drag: the sign flips across the ball.
    float a;
    if (std::fabs(mx) > std::fabs(my))
      a = w.y > b.y ? -mx : mx;
    else
      a = w.x < b.x ? -my : my;
    // The turn speeds up with the drag's speed: its motion since the last frame.
    const float d = std::hypot(w.x - touchMousePos.x, w.y - touchMousePos.y);
    const float f = std::min(std::max(d * 300.f, 1.5f) * 0.05f, 6.f);
    t = a * f;
  }
  // A touch that turns nothing leaves the cue as it stands: setting the same angles again
  // (on the release of the power cue) would nudge the aim by the rounding of the angles.
  if (displayTouched && t != 0) {
    const float z = wrapDegrees(e.z) + t * Time::deltaTime() * 3.2f;
    cue->transform().setEulerAngles({wrapDegrees(e.x), wrapDegrees(e.y), z});
  }
  drawTargetLines();
}

void CueController::drawTargetLines() {
  if (state_.ballsInMovement || !posDetector) return;
  const Vec3 P = transform().position();
  const Vec3 Q = posDetector->transform().position();
  const Vec3 D = unitOrZero({P.x - Q.x, P.y - Q.y, 0});
  if (lineRenderer) lineRenderer->setPosition(0, {P.x, P.y, zPos});
  hitInfo = PhysicsWorld::current().sphereCast(P, radius, D, 20.f, layerMask, false,
                                               getComponent<SphereCollider>());
  if (!hitInfo || !hitInfo->object) return;
  const float dist = hitInfo->distance;
  endPosition = {P.x + D.x * dist, P.y + D.y * dist, -3.f};
  if (circle) circle->transform().setPosition(endPosition);
  if (lineRenderer) lineRenderer->setPosition(1, {endPosition.x, endPosition.y, zPos});
  if (hitInfo->object->tag().find("Ball") != std::string::npos) {
    const int n = ballNumber(hitInfo->object->name());
    if (lineRenderer3 && n >= 1 && std::size_t(n) <= line3Materials.size())
      lineRenderer3->setSharedMaterial(line3Materials[std::size_t(n - 1)]);
    drawLine({P.x, P.y, zPos});
  } else {
    if (wrongBall) wrongBall->setActive(false);
    state_.ballCollideFirst = false;
    if (lineRenderer3) lineRenderer3->setEnabled(false);
  }
}

void CueController::drawLine(Vec3 /*linePos*/) {
  if (wrongBall) wrongBall->setActive(false);
  const Vec3 B = hitInfo->object->transform().position();
  if (lineRenderer3) {
    lineRenderer3->setPosition(0, {B.x, B.y, zPos});
    const Vec3 V = B - endPosition;
    lineRenderer3->setPosition(1, {B.x + V.x * 3, B.y + V.y * 3, zPos});
  }
  state_.ballCollideFirst = true;
  if (lineRenderer3 && GameManager::Instance().showTargetLines) lineRenderer3->setEnabled(true);
}

void CueController::setCueDrawing(bool on) {
  if (!cue) return;
  for (auto* d : cue->getComponentsInChildren<SpriteDrawer>(true)) d->setEnabled(on);
}

SceneObject* CueController::tablePots() const {
  if (!game || game->state.tableMeshNumb < 0 ||
      std::size_t(game->state.tableMeshNumb) >= TablesPots.size())
    return nullptr;
  return TablesPots[std::size_t(game->state.tableMeshNumb)];
}

void CueController::HideAllControllers() {
  if (targetLine) targetLine->setActive(false);
  setCueDrawing(false);
}

// ------------------------------------------------------------------ the cue ball in hand

void CueController::onPointerDown() {
  if (!GameManager::Instance().hasCueInHand) return;
  if (ballHand) ballHand->setActive(false);
  HideAllControllers();
  state_.movingWhiteBall = true;
}

void CueController::onPointerDrag() {
  if (!GameManager::Instance().hasCueInHand || !cam || !rb) return;
  object().setLayer(kLayerCueBallInHand);
  if (SceneObject* pots = tablePots()) pots->setActive(true);
  const Ray r = cam->screenPointToRay(Input::mousePosition());
  const Vec3 p = transform().position();
  const Vec3 T = r.getPoint(Vec3::distance(p, cam->transform().position()) * 0.5f);
  rb->setVelocity(T - p);
  rb->setConstraints(kFreezePositionZ | kFreezeRotation);
}

void CueController::onPointerUp() {
  if (SceneObject* pots = tablePots()) pots->setActive(false);
  if (rb) {
    rb->setVelocity({});
    rb->setAngularVelocity({});
  }
  if (!GameManager::Instance().hasCueInHand) return;
  checkIfColideWithPos();
  WaitExtantion::Wait(*this, 0.1f, [this] {
    if (rb) rb->setConstraints(kFreezePositionZ);
    ShowAllControllers();
    state_.movingWhiteBall = false;
  });
}

void CueController::onTriggerEnter(Collider& other) {
  if (other.object().compareTag("bumper") && GameManager::Instance().hasCueInHand)
    GlobalGameHandler::isBumper = true;
}

void CueController::onTriggerExit(Collider& other) {
  if (other.object().compareTag("bumper")) GlobalGameHandler::isBumper = false;
}

// ------------------------------------------------------------------ strike

void CueController::fixedUpdate() {
  checkFirstCollision();
  shotMyTurn();
}

void CueController::requestStrike(int power) {
  state_.lastPower = power;
  if (power >= 1 && takesPull()) state_.pendingPower = power;
}

std::optional<ShotRequest> CueController::strikeRequest(int power) const {
  if (!posDetector) return std::nullopt;
  const Vec3 n = unitOrZero(transform().position() - posDetector->transform().position());
  return ShotRequest{{n.x, n.y, 0}, power, state_.trickShotAdd};
}

bool CueController::anyBallMoving() const {
  for (const auto& b : GameManager::Instance().balls) {
    if (!b) continue;
    const auto* ball = b->getComponent<BallController>();
    const auto* body = b->getComponent<Rigidbody>();
    if (ball && ball->ballActive && body &&
        !shot_rules::atRest(body->velocity(), body->angularVelocity()))
      return true;
  }
  return false;
}

void CueController::shotMyTurn() {
  if (!state_.pendingPower || !rb || !posDetector) return;
  BodyId id;
  PhysicsSim* sim = PhysicsWorld::current().liveBody(*rb, id);
  if (!sim) return;
  if (!takesPull() || anyBallMoving()) {
    SDL_Log("CueController: a strike while the balls move or a shot is resolved is dropped");
    state_.pendingPower.reset();
    return;
  }
  state_.readyForShot = false;
  GlobalGameHandler::isShoot = true;
  state_.shotMyTurnDone = true;
  state_.opponentBallsStoped = false;
  for (const auto& b : GameManager::Instance().balls)
    if (b)
      if (auto* body = b->getComponent<Rigidbody>()) body->setMaxAngularVelocity(150.f);
  const Vec3 P = transform().position();
  const ShotRequest shot = *strikeRequest(*state_.pendingPower);
  state_.pendingPower.reset();
  if (contact_.strike(P, circle ? circle->transform().position() : endPosition, shot.direction,
                      radius, state_.ballCollideFirst))
    object().setLayer(kLayerCueBallAimed);
  if (game) game->shot.start(game->state.totalBalls - game->state.potedBalls);
  const Vec3 F = shot_rules::impulse(shot);
  if (!audioSources.empty() && audioSources.back()) {
    AudioSource* strike = audioSources.back();
    strike->setVolume((std::fabs(F.x) + std::fabs(F.y) + std::fabs(F.z)) / 1.8f);
    if (stored::soundVolume() > 0) strike->play();
  }
  shot_rules::strike(*sim, id, shot);
  applyContact(
      contact_.afterStrike(transform().position(), rb->velocity(), Time::fixedDeltaTime()));
  state_.ballsInMovement = true;
  GameManager::Instance().hasCueInHand = false;
  if (targetLine) targetLine->setActive(false);
  state_.dataSent = true;
}

// ------------------------------------------------------------------ resolution

void CueController::checkFirstCollision() {
  if (!rb || object().layer() != kLayerCueBallAimed) return;
  const SphereCollider* own = getComponent<SphereCollider>();
  applyContact(contact_.beforeStep(transform().position(), rb->velocity(), Time::fixedDeltaTime(),
                                   [&](Vec3 origin, Vec3 dir, float distance) {
                                     const auto hit = PhysicsWorld::current().sphereCast(
                                         origin, radius, dir, distance, layerMask, false, own);
                                     return hit && hit->collider && !hit->collider->isTrigger() &&
                                            hit->object && hit->object->tag() != object().tag();
                                   }));
}

void CueController::applyContact(shot_rules::FirstContact::Act act) {
  if (act == shot_rules::FirstContact::Act::None) return;
  if (act == shot_rules::FirstContact::Act::Snap) {
    const Vec3 ring = contact_.ring();
    rb->setPosition({ring.x, ring.y, transform().position().z});
  }
  object().setLayer(kLayerCueBall);
}

void CueController::setTurnOffline() {
  checkShot();
  if (stored::soundVolume() > 0) {
    const auto& sources = GameManager::Instance().audioSources;
    if (!sources.empty() && sources[0]) sources[0]->play();
  }
  if (cueSpinObject)
    if (auto* spin = cueSpinObject->getComponent<CueSpinController>()) spin->resetPositions();
  state_.trickShotAdd = {};
  state_.ballsInMovement = false;
  state_.judgementDue = true;
  invoke(*this, "ShowAllControllers", 0.25f);
}

void CueController::checkShot() {
  // A strike aimed at a ball whose cue ball stopped short of it is still on the aimed layer,
  // which passes through balls: it would go through them on the next shot.
  if (object().layer() == kLayerCueBallAimed) object().setLayer(kLayerCueBall);
  contact_.end();
  if (game && game->state.whiteBallIsPoted) getNewWhiteBallPosition();
  state_.opponentBallsStoped = true;
}

void CueController::ShowAllControllers() {
  GameController* gc = game;
  // Nothing to show while a strike rolls: the cue and the guide wait for its end.
  if (!gc || state_.dataSent || state_.ballsInMovement) return;
  auto penalty = [&](int lives) {
    if (cam) cam->shake(1.f, {0.3f, 0.3f, 0.3f}, 10, 90.f);
    gc->setRaminingLives(-lives);
    SoundManager::play(Sfx::LifeLost, SoundSource::Effects);
  };
  // Every shot is judged once, by the first run after its end (the cue ball placed by hand
  // before the pending one runs brings it here early; the pending one then only shows).
  if (state_.judgementDue) {
    state_.judgementDue = false;
    if (gc->shot.cueDown()) penalty(shot_rules::kLivesForCueDown);
    if (!gc->shot.anyPocket()) penalty(shot_rules::kLivesForMiss);
    gc->state.whiteBallIsPoted = false;
    GlobalGameHandler::isballPocket = false;
    GlobalGameHandler::isShoot = false;
  }
  switch (shot_rules::resultAtShotEnd(gc->state.remainingLives, gc->state.EightBallPoted,
                                      gc->state.potedBalls == gc->state.totalBalls)) {
    case shot_rules::LevelResult::Lost:
      gc->showWindow("LoseWindow");
      return;
    case shot_rules::LevelResult::Won:
      gc->setFillStars();
      gc->showWindow("WinWindow");
      return;
    case shot_rules::LevelResult::Playing:
      break;
  }
  gc->ballHideOn();
  if (targetLine) targetLine->setActive(true);
  const auto& balls = GameManager::Instance().balls;
  if (cue && !balls.empty() && balls[0]) {
    const Vec3 b = balls[0]->transform().position();
    cue->transform().setPosition({b.x, b.y, cue->transform().position().z});
  }
  setCueDrawing(true);
  state_.readyForShot = true;
  if (!gc->state.firstGameRun) startRoutine(*this, gc->HidePotedBallObj());
}

// ------------------------------------------------------------------ placement

Vec3 CueController::freeSpot(Vec3 start, const std::vector<Vec3>& others) {
  Vec3 p = start;
  auto taken = [&p](Vec3 b) {
    const float dx = b.x - p.x, dy = b.y - p.y;
    return std::sqrt(dx * dx + dy * dy) < kClearance;
  };
  // Every step moves P left, and a scan restarts at the first ball; a scan that finds none
  // ends the search. The layouts keep the band left of the start spot clear enough.
  for (std::size_t k = 0; k < others.size();) {
    if (taken(others[k])) {
      p.x -= kSearchStep;
      k = 0;
    } else {
      ++k;
    }
  }
  return p;
}

void CueController::getNewWhiteBallPosition() {
  GameManager& gm = GameManager::Instance();
  SceneObject* white = gm.whiteBall.get();
  if (!white) return;
  auto* rb = white->getComponent<Rigidbody>();
  if (rb) {
    rb->setVelocity({});
    rb->setAngularVelocity({});
    rb->setConstraints(kFreezePositionZ);
    rb->setMaxAngularVelocity(SpawnBalls::kMaxAngularSpeed);
  }
  Vec3 p = game && game->White_Ball_Pos ? game->White_Ball_Pos->transform().position()
                                        : white->transform().position();
  std::vector<Vec3> others;
  for (std::size_t k = 1; k < gm.balls.size(); ++k)
    if (SceneObject* b = gm.balls[k].get()) others.push_back(b->transform().position());
  p = freeSpot(p, others);
  if (rb)
    rb->setPosition(p);
  else
    white->transform().setPosition(p);
  auto* ball = white->getComponent<BallController>();
  if (ball) ball->ballActive = true;
  white->setActive(true);
  // A deactiveWhite still pending from the pot would hide the ball again.
  if (ball) cancelInvokes(*ball);
  gm.hasCueInHand = true;
  if (ballHand) {
    ballHand->setActive(true);
    const Vec3 w = white->transform().position();
    ballHand->transform().setPosition({w.x, w.y, ballHand->transform().position().z});
  }
}

void CueController::checkIfColideWithPos() {
  GameManager& gm = GameManager::Instance();
  Camera* c = Camera::main() ? Camera::main() : cam;
  if (c) {
    const Vec2 s = Input::mousePosition();
    const Vec3 m = c->screenToWorldPoint({s.x, s.y, 0});
    for (std::size_t k = 1; k < gm.balls.size(); ++k) {
      SceneObject* b = gm.balls[k].get();
      if (!b) continue;
      const Vec3 p = b->transform().position();
      const float dx = p.x - m.x, dy = p.y - m.y;
      if (std::sqrt(dx * dx + dy * dy) < kClearance) {
        getNewWhiteBallPosition();
        break;
      }
    }
  }
  if (SceneObject* white = gm.whiteBall.get()) white->setLayer(kLayerCueBall);
}

}  // namespace p8
