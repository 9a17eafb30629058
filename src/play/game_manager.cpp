/*
 * Resetting clears just two play flags; the scene handles and showTargetLines keep their values.
 */
#include "play/game_manager.h"

namespace p8 {

GameManager& GameManager::Instance() {
  static GameManager instance;
  return instance;
}

void GameManager::resetAllData() {
  offlineMode = false;
  hasCueInHand = false;
}

}  // namespace p8
