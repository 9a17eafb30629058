#include "cue/cue_controller.h"

#include <cmath>

#include "platform/camera.h"
#include "platform/input.h"
#include "platform/invoke.h"
#include "platform/physics.h"
#include "play/game_controller.h"
#include "play/game_manager.h"
#include "table/ball_controller.h"
#include "table/spawn_balls.h"

namespace p8 {

CueController* CueController::instance = nullptr;

CueController::~CueController() {
  if (instance == this) instance = nullptr;
}

void CueController::awake() {
  instance = this;
  GameManager::Instance().cueController = this;
}

void CueController::start() {
  if (SpawnBalls* rack = SpawnBalls::instnace) {
    SpawnBalls::CueHooks& h = rack->cueHooks;
    h.owner = this;
    h.shotUnresolved = [this] { return dataSent; };
    h.opponentBallsStoped = [this] { return opponentBallsStoped; };
    h.endMotion = [this] {
      ballsInMovement = false;
      dataSent = false;
      shotMyTurnDone = false;
    };
    h.cue = [this] { return cue ? &cue->transform() : nullptr; };
    h.setTurnOffline = [this] { setTurnOffline(); };
  }
}

void CueController::setTurnOffline() {}

// ------------------------------------------------------------------------------ placement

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
  GameController* gc = GameController::instance;
  Vec3 p = gc && gc->White_Ball_Pos ? gc->White_Ball_Pos->transform().position()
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
