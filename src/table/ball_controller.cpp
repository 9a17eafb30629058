#include "table/ball_controller.h"

#include <SDL.h>

#include <cmath>
#include <string_view>

#include "platform/audio.h"
#include "platform/invoke.h"
#include "platform/mesh.h"
#include "platform/physics.h"
#include "platform/routine.h"
#include "platform/tween.h"
#include "play/game_controller.h"
#include "play/global_game_handler.h"
#include "play/notfication_manager.h"
#include "shell/stored_keys.h"

namespace p8 {

namespace {

// A ball test: "Ball" and "WhiteBall" pass, a potted ball ("Untagged") does not.
bool isBallTag(std::string_view tag) { return tag.find("Ball") != std::string_view::npos; }

bool effectsOn() { return stored::soundVolume() > 0; }

constexpr float kTraySlot = 0.3f;  // seconds each potted ball adds before the tray takes it

}  // namespace

BallController::BallController(const BallController& o)
    : Clonable<BallController>(o),
      ballActive(o.ballActive),
      minVelocity(o.minVelocity),
      minAngularVelocity(o.minAngularVelocity),
      poted(o.poted),
      material(o.material),
      ballInactivePlayedAudio(o.ballInactivePlayedAudio),
      potedBallsPos(o.potedBallsPos),
      game(o.game) {
  if (poted) potted().push_back(this);
}

BallController::~BallController() { std::erase(potted(), this); }

std::vector<BallController*>& BallController::potted() {
  static std::vector<BallController*> balls;
  return balls;
}

float BallController::contactSpeed(Vec3 v) {
  return std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z);
}

const NamedOps* BallController::namedOps() const {
  static const NamedOps ops = opsOf<BallController>({
      {"disableMeshRenderer", &BallController::disableMeshRenderer},
      {"movePosition", &BallController::movePosition},
      {"deactiveWhite", &BallController::deactiveWhite},
  });
  return &ops;
}

void BallController::awake() {
  if (audioSources.empty()) audioSources = object().getComponents<AudioSource>();
  if (audioSources.size() < 4)
    SDL_Log("BallController: '%s' has %zu audio sources, 4 expected; the missing ones stay silent",
            object().name().c_str(), audioSources.size());
}

void BallController::start() {
  rigid = getComponent<Rigidbody>();
  if (MeshDrawer* m = mesh()) m->setSortingLayerName("tableLayer");
}

AudioSource* BallController::source(Sound s) const {
  return s < audioSources.size() ? audioSources[s] : nullptr;
}

void BallController::play(Sound s) const {
  if (AudioSource* a = source(s); a && effectsOn()) a->play();
}

MeshDrawer* BallController::mesh() const { return getComponent<MeshDrawer>(); }

// ------------------------------------------------------------------------------ stopping rule

// On the physics' own clock, before every step: a ball stops after the same steps whatever
// the frame rate (once a frame, a frame of two steps would let it roll one step further). A
// ball at dead rest is left as it is: it was just set down or woken, and the physics has yet
// to see it (one set down over a pocket drops).
void BallController::fixedUpdate() {
  if (!rigid || rigid->isKinematic() || rigid->isSleeping()) return;
  const float v2 = rigid->velocity().sqrLength();
  const float w = rigid->angularVelocity().length();
  if (!ballActive) {
    if (poted) settleInTray();
    return;
  }
  if (shot_rules::slowEnoughToSleep(v2, w, minVelocity, minAngularVelocity)) rigid->sleep();
}

// The potted balls lying in the tray sleep until a ball rolls into them, once each has lain
// still there for a while, against the tray's end or the balls below it. They never come to a
// dead stop: they lie in a pile on a slope and rock in place for ever (at up to some units/s
// and rad/s), so the test is where a ball lies in the tray: within kTrayRestReach of one
// place for kTrayRestSteps fixed steps in a row. The pile sleeps as one: a ball put to sleep
// against one that still rocks would be woken by it at once.
void BallController::settleInTray() {
  const Vec3 p = transform().localPosition();  // in the tray, which slides in and out
  if (traySlowSteps_ == 0 || (p - trayRestAt_).sqrLength() > kTrayRestReach * kTrayRestReach) {
    trayRestAt_ = p;
    traySlowSteps_ = 1;
    return;
  }
  if (++traySlowSteps_ < kTrayRestSteps) return;
  std::vector<BallController*> pile{this};
  for (BallController* b : potted()) {
    if (b == this || !b->isActiveAndEnabled() || !b->rigid || b->rigid->isKinematic() ||
        b->rigid->isSleeping())
      continue;
    // Those whose turn in this step is still to come count one step less.
    if (b->traySlowSteps_ < kTrayRestSteps - 1) return;
    pile.push_back(b);
  }
  for (BallController* b : pile) {
    b->traySlowSteps_ = 0;
    b->rigid->sleep();
  }
}

// ------------------------------------------------------------------------------ pocket sequence

void BallController::onTriggerEnter(Collider& other) {
  if (poted || other.tag() != "Pot") return;
  GameController* gc = game.get();
  GlobalGameHandler::isballPocket = true;
  if (object().compareTag("Ball")) {
    if (gc) {
      gc->state.timeBetweenPoted += kTraySlot;
      gc->potedBallsObj.push_back(&object());
    }
    object().setTag("Untagged");
    object().setLayer(kPottedLayer);
    tween::scaleTo(transform(), Vec3{0.33f, 0.33f, 0.33f}, 0.2f).setEase(Ease::InOutBack);
    DisableBall();
    poted = true;
    potted().push_back(this);
    if (gc) {
      gc->setPotedBalls(1);
      const bool eight = object().name() == "8";
      if (eight) gc->state.EightBallPoted = true;
      const shot_rules::ShotRecord::Pot pot = gc->shot.objectBall(eight);
      paysCoin_ = pot.paysCoin;
      if (gc->state.remainingLives <= 0 || pot.eightEarly) {
        gc->state.gameOver = true;
        gc->showWindow("LoseWindow");
        return;
      }
      gc->setFillStars();
    }
  } else if (object().compareTag("WhiteBall")) {
    if (gc) gc->shot.cueBall();
    DisableWhiteBall();
  }
  play(kPocket);
}

void BallController::dropThroughTable() {
  if (!rigid) return;
  rigid->setConstraints(kFreezeNone);
  rigid->setVelocity(shot_rules::dropVelocity(rigid->velocity()));
}

void BallController::DisableBall() {
  if (auto* c = getComponent<SphereCollider>()) c->setMaterial(material);
  ballActive = false;
  dropThroughTable();
  invoke(*this, "disableMeshRenderer", shot_rules::kHideAfter);
}

void BallController::DisableWhiteBall() {
  ballActive = false;
  dropThroughTable();
  if (GameController* gc = game.get()) gc->state.whiteBallIsPoted = true;
  invoke(*this, "deactiveWhite", shot_rules::kCueGoneAfter);
}

void BallController::deactiveWhite() { object().setActive(false); }

void BallController::disableMeshRenderer() {
  GameController* gc = game.get();
  if (rigid) rigid->setKinematic(true);
  if (MeshDrawer* m = mesh()) {
    m->setSortingOrder(0);
    m->setEnabled(false);
  }
  invoke(*this, "movePosition", gc ? gc->state.timeBetweenPoted : kTraySlot);
  // A pot after the cue ball went down in the same shot pays nothing.
  if (gc && paysCoin_) {
    stored::addScore(1);
    if (gc->hud.messageObj && gc->hud.messageObj->NotficationIcons.size() > 1)
      gc->setNotfication("+1", gc->hud.messageObj->NotficationIcons[1], true, 0);
  }
}

void BallController::movePosition() {
  play(kTrayRoll);
  GameController* gc = game.get();
  if (!gc) return;
  gc->stopTrayLeaving();
  if (gc->hud.accuracy) tween::scaleTo(*gc->hud.accuracy, Vec3{0, 0, 0}, 0.3f);
  if (!gc->hud.ballpots || !gc->hud.BallpotsPos) return;
  Weak<BallController> self = this;
  tween::localMoveX(*gc->hud.ballpots, gc->hud.BallpotsPos->localPosition().x - 0.7f, 0.5f)
      .then([self] {
        if (!self) return;
        WaitExtantion::Wait(*self.get(), 0.1f, [self] {
          BallController* b = self.get();
          GameController* g = b ? b->game.get() : nullptr;
          if (!b || !g) return;
          b->object().setActive(true);
          if (g->hud.ballpots) b->transform().setParent(g->hud.ballpots, true);
          const auto layout = static_cast<std::size_t>(g->state.tableMeshNumb);
          Vec3 at = b->transform().position();
          if (layout < b->potedBallsPos.size() && b->potedBallsPos[layout])
            at = b->potedBallsPos[layout]->transform().position();
          if (b->rigid) {
            b->rigid->setPosition({at.x, at.y, 5.f});
            b->rigid->setKinematic(false);
            // It enters the tray from rest: the speed of its fall under the table is long gone.
            b->rigid->setVelocity({});
            b->rigid->setAngularVelocity({});
          }
          if (MeshDrawer* m = b->mesh()) m->setEnabled(true);
          g->state.timeBetweenPoted -= kTraySlot;
        });
      });
}

// ------------------------------------------------------------------------------ contacts

void BallController::onCollisionEnter(const Collision& c) {
  SceneObject* other = c.object;
  if (!other) return;
  if (other->compareTag("PotedDown") || other->layer() == kPottedLayer)
    if (AudioSource* roll = source(kTrayRoll)) roll->stop();
  if (other->compareTag("RemoveBallCount"))
    if (GameController* gc = game.get())
      std::erase_if(gc->potedBallsObj,
                    [this](const Weak<SceneObject>& w) { return !w || w.get() == &object(); });
  const std::string& otherTag = c.collider ? c.collider->tag() : other->tag();
  if (!isBallTag(object().tag())) return;
  if (otherTag == "bumper") {
    if (AudioSource* a = source(kCushion); a && effectsOn()) {
      a->setVolume(cushionVolume(contactSpeed(c.velocity)));
      a->play();
    }
  }
  if (!isBallTag(otherTag) || audioSources.empty()) return;
  AudioSource* click = source(kClick);
  if (!click) return;
  if (ballActive) {
    click->setVolume(clickVolume(contactSpeed(c.velocity), contactSpeed(c.otherVelocity)));
    play(kClick);
  } else if (!ballInactivePlayedAudio) {
    ballInactivePlayedAudio = true;
    click->setVolume(0.6f);
    play(kClick);
  }
}

}  // namespace p8
