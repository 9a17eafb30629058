#include "cue/cue_controller.h"

#include "play/game_manager.h"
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

void CueController::getNewWhiteBallPosition() {}

void CueController::checkIfColideWithPos() {}

}  // namespace p8
