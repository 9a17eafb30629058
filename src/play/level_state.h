// The state of the level in play, as a value: the counters and flags the rules change (a shot's
// resolution, the rack, the clock) and the windows, the heads-up display and the animations
// read. It names no scene object, so it can be copied, compared and shown by anything.
#pragma once

#include <vector>

namespace p8 {

struct LevelState {
  int levelNumber = 0;
  bool firstGameRun = false;  // the tutorial is played
  int remainingLives = 0;
  int tableMeshNumb = 0;  // the table layout in use
  float timeRemaining = 0;
  bool pauseTime = false;  // the countdown stands still
  int totalBalls = 0;
  int potedBalls = 0;
  std::vector<int> ballsNumb;  // the level's object balls by number
  bool gameOver = false;
  bool gamePaused = false;
  bool canShoot = true;
  bool whiteBallIsPoted = false;
  bool EightBallPoted = false;
  float timeBetweenPoted = 0;
  bool timeIsRuningOut = false;
  bool timerIscounting = false;
  // Star progress: the bar's sum of one share per pot, and the stars awarded from it.
  float startedFillAmount = 0;
  int starsCount = 0;
  // True when the level definition could not be used: play never starts.
  bool levelFailed = false;
  // Home, Restart or Next was pressed: the scene is on its way out.
  bool leavingLevel = false;

  // The bar's share of one object ball. A level without balls cannot be won; its bar simply
  // never moves.
  float percentage() const { return totalBalls > 0 ? 1.0f / static_cast<float>(totalBalls) : 0.f; }
  // The object balls still on the table.
  int ballsUp() const { return totalBalls - potedBalls; }
};

}  // namespace p8
