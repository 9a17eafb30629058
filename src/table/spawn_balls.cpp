/*
 * Sets out the balls of a level and then watches for the end of each shot. At start the cue ball
 * takes index 0 and each copy of the template takes the next index, at its marker; balls,
 * renderers, rigidbodies and enabledScripts share that index. The finished list is passed to
 * GameManager and GameController. From then on update polls the bodies through allBallsAtRest and,
 * once they are still, closes the motion through cueHooks and hands over the turn.
 */
#include "table/spawn_balls.h"

#include <SDL.h>

#include <string>

#include "platform/mesh.h"
#include "platform/physics.h"
#include "platform/services.h"
#include "play/game_controller.h"
#include "play/game_manager.h"
#include "table/ball_controller.h"

namespace p8 {

SpawnBalls* SpawnBalls::instnace = nullptr;

namespace {

// The ball map prints its numbers on the local ±y axis, north up; a quarter turn about x
// brings the +y print round to face the camera (which looks along +z), upright.
Quat numberFacingCamera() { return Quat::euler(-90, 0, 0); }

}  // namespace

SpawnBalls::~SpawnBalls() {
  // A newer instance may have taken the pointer in awake, so it is cleared only while it still
  // points here.
  if (instnace == this) instnace = nullptr;
}

void SpawnBalls::awake() { instnace = this; }

void SpawnBalls::onDestroy() {
  if (instnace == this) Application::setSleepTimeout(sleepTimeoutBefore_);
}

void SpawnBalls::start() {
  GameController* gc = game.get();
  // Read before the next line overwrites it, because onDestroy puts this value back.
  sleepTimeoutBefore_ = Application::sleepTimeout();
  Application::setSleepTimeout(-1);

  // The level loading refuses a level whose markers, numbers or textures do not fit, so a
  // failed level builds only the cue-ball entry.
  const bool level = gc && !gc->state.levelFailed;
  const int total = level ? gc->state.totalBalls : 0;
  const std::size_t markers = level ? gc->ballsPosition.size() : 0;
  // One entry more than the object balls, for the cue ball at 0. Entries that are never filled
  // stay null, so readers test for null.
  balls.assign(static_cast<std::size_t>(total) + 1, nullptr);
  renderers.assign(markers + 1, nullptr);
  rigidbodies.assign(markers + 1, nullptr);
  enabledScripts.assign(markers + 1, nullptr);

  auto store = [this](std::size_t i, SceneObject& ball) {
    balls[i] = &ball;
    renderers[i] = ball.getComponent<MeshDrawer>();
    rigidbodies[i] = ball.getComponent<Rigidbody>();
    enabledScripts[i] = ball.getComponent<BallController>();
    if (rigidbodies[i]) rigidbodies[i]->setMaxAngularVelocity(kMaxAngularSpeed);
  };
  if (whiteBall) {
    whiteBall->setTag("WhiteBall");
    store(0, *whiteBall);
  }
  GameManager::Instance().whiteBall = whiteBall;

  for (int j = 0; j < total && ballTemplate; ++j) {
    const auto uj = static_cast<std::size_t>(j);
    SceneObject& ball = instantiate(*ballTemplate);
    ball.setActive(true);
    ball.setTag("Ball");
    store(uj + 1, ball);
    const Transform& marker = gc->ballsPosition[uj]->transform();
    if (Rigidbody* rb = rigidbodies[uj + 1]) {
      rb->setPosition(marker.position());
      rb->setRotation(marker.rotation() * numberFacingCamera());
    } else {
      ball.transform().setPosition(marker.position());
      ball.transform().setRotation(marker.rotation() * numberFacingCamera());
    }
    const int number = gc->state.ballsNumb[uj];
    ball.setName(std::to_string(number));
    // Numbers count from 1 and textures from 0, so ball 8 takes texturesArray[7]. A number out of
    // range keeps the template's texture. The name set above matters too: BallController
    // recognises the eight ball by the name "8".
    if (renderers[uj + 1] && number >= 1 && number <= static_cast<int>(texturesArray.size()))
      renderers[uj + 1]->material().setTexture("_MainTex",
                                               texturesArray[static_cast<std::size_t>(number - 1)]);
    // BallController::fixedUpdate passes over a sleeping body, so the rack stays put until
    // something wakes it.
    if (Rigidbody* rb = rigidbodies[uj + 1]) rb->sleep();
  }

  auto& shared = GameManager::Instance().balls;
  shared.assign(balls.begin(), balls.end());
  // This list leaves out the cue ball, so its indices are one lower: balls[3] here is
  // gc->balls[2].
  if (gc) gc->balls.assign(balls.begin() + 1, balls.end());
}

bool SpawnBalls::hooksReady() const {
  return cueHooks.owner && cueHooks.shotUnresolved && cueHooks.opponentBallsStoped &&
         cueHooks.endMotion && cueHooks.setTurnOffline;
}

bool SpawnBalls::allBallsAtRest() const {
  for (std::size_t i = 0; i < balls.size(); ++i) {
    const BallController* script = i < enabledScripts.size() ? enabledScripts[i] : nullptr;
    // Potted balls have ballActive off, so one still rocking in the tray doesn't hold up the turn.
    if (!script || !script->ballActive) continue;
    const Rigidbody* rb = rigidbodies[i];
    if (!rb) continue;
    if (!shot_rules::atRest(rb->velocity(), rb->angularVelocity())) return false;
  }
  return true;
}

std::vector<std::size_t> SpawnBalls::inPlay() const {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < balls.size(); ++i) {
    const SceneObject* b = balls[i];
    if (!b) continue;
    const auto* bc = b->getComponent<BallController>();
    // The cue ball is listed whenever it exists, even after it was potted; the other balls must be
    // active and not potted.
    if (i == 0 || (b->activeInHierarchy() && bc && bc->ballActive && !bc->poted)) out.push_back(i);
  }
  return out;
}

void SpawnBalls::update() {
  // The counter wraps at 10, so the checks below run on one update in ten.
  updateCount = (updateCount + 1) % 10;
  if (updateCount != 0 || !hooksReady()) return;
  if (!cueHooks.shotUnresolved()) return;
  if (!cueHooks.opponentBallsStoped() && !GameManager::Instance().offlineMode) return;
  GameController* gc = game.get();
  if (!allBallsAtRest()) {
    if (gc) gc->state.canShoot = false;
    return;
  }
  cueHooks.endMotion();
  if (gc) gc->state.canShoot = true;
  if (Transform* cue = cueHooks.cue ? cueHooks.cue() : nullptr; cue && whiteBall) {
    const Vec3 w = whiteBall->transform().position();
    // Only x and y follow the cue ball; the cue keeps its own depth.
    cue->setPosition({w.x, w.y, cue->position().z});
  }
  cueHooks.setTurnOffline();
}

}  // namespace p8
