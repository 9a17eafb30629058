#include "table/ball_controller.h"

#include "platform/physics.h"

namespace p8 {

const NamedOps* BallController::namedOps() const {
  static const NamedOps ops = opsOf<BallController>({
      {"disableMeshRenderer", &BallController::disableMeshRenderer},
      {"movePosition", &BallController::movePosition},
      {"deactiveWhite", &BallController::deactiveWhite},
  });
  return &ops;
}

void BallController::start() { rigid = getComponent<Rigidbody>(); }

void BallController::update() {}
void BallController::DisableBall() {}
void BallController::DisableWhiteBall() {}
void BallController::disableMeshRenderer() {}
void BallController::movePosition() {}
void BallController::deactiveWhite() { object().setActive(false); }

}  // namespace p8
