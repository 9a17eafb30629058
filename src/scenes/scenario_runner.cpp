/*
 * Turns a JSON list of steps into pointer events, waits, checks and output, one scenario per
 * runner. Text is parsed and checked as a whole first, so a malformed step is reported before the
 * first one plays. After that beforeFrame, called ahead of each frame, hands the current step to
 * its tick method and moves on when that reports the step over. The longer steps are small state
 * machines: the phase, the frame counters and the finger's last point live in the runner between
 * calls. Aiming steers by reading the cue's angle back every frame rather than by working out one
 * long drag. A failure sets the exit status, and that ends the run whatever the tick method
 * returns.
 */
#include "scenes/scenario_runner.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "cue/cue_ball_path.h"
#include "cue/cue_controller.h"
#include "cue/cue_spin_controller.h"
#include "cue/shot_power_script.h"
#include "cue/tutorial_an.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/invoke.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/time.h"
#include "platform/ui_canvas.h"
#include "platform/ui_rect.h"
#include "play/game_controller.h"
#include "play/game_manager.h"
#include "scenes/game_automation.h"

namespace p8 {
namespace {

using nlohmann::json;

// How a step hands back control: kRunning calls the same step again next frame, kDoneNextFrame
// moves on but lets the game run a frame first, and kDoneNow starts the next step within the same
// call.
enum Tick { kRunning = 0, kDoneNextFrame = 1, kDoneNow = 2 };

// The steps and the arguments each one takes (the first of a group of alternatives is enough).
const std::set<std::string> kKinds{"down", "move",  "up",   "wait",       "aim",    "pull",
                                   "spin", "until", "dump", "screenshot", "expect", "log"};

// Aiming drags: the press lands this far below (or above) the cue ball, and the finger moves
// at most this fast; the cue's speed factor is at its cap from about 26 points per frame.
constexpr float kAimRowOffset = 150.f;
constexpr float kAimMaxStep = 40.f;
// The two ends of an aiming row in screen points. A drag starts at one end and runs towards the
// other, so a row gives at most 940 points of travel before the finger must lift and press again.
constexpr float kAimLeft = 170.f, kAimRight = 1110.f;
// The fine-tune wheel's half width on the screen and a margin: a row's press stays this far
// from the wheel's centre when the wheel stands at the left (a press on it is the wheel's).
constexpr float kAimClearOfWheel = 45.f;
// Centre distance of two touching balls.
constexpr float kGhostDistance = 0.38f;
// Real seconds a scripted finger holds still beyond the lift-off protection's window: the
// frame its last move lands in may be that much later than the step that sent it.
constexpr double kLiftMargin = 0.035;

// Brings an angle into the range above -180 up to and including 180, so its sign tells the shorter
// way round: 350 becomes -10 and -190 becomes 170. fmod keeps the sign of its input, so one
// correction on either side is enough.
float wrapSigned(float deg) {
  float d = std::fmod(deg, 360.f);
  if (d > 180.f) d -= 360.f;
  if (d <= -180.f) d += 360.f;
  return d;
}

// A ball in play by its name ("WhiteBall", "1" .. "15"), else any object of that name (the
// table's markers are named by number too, so the balls come first).
SceneObject* findNamed(const std::string& name) {
  for (const auto& b : GameManager::Instance().balls)
    if (SceneObject* o = b.get(); o && o->name() == name) return o;
  return SceneObject::find(name);
}

// The cue's own camera goes before the main one. The result can be null, which is why aim and pull
// test it before they start.
Camera* camera() {
  if (playingScene().cue && playingScene().cue->cam) return playingScene().cue->cam;
  return Camera::main();
}

// Without a camera this gives a default point and no error, so a step that needs a true point has
// to check camera() itself.
Vec2 toScreen(Vec3 world) {
  Camera* cam = camera();
  if (!cam) return {};
  const Vec3 s = cam->worldToScreenPoint(world);
  return {s.x, s.y};
}

// Where an aiming row begins on the left: clear of the fine-tune wheel when it stands there.
float aimLeftOf(const CueController& cc) {
  if (!cc.fineTune) return kAimLeft;
  const float wheel = toScreen(cc.fineTune->transform().position()).x;
  // Only a wheel on the left half moves the start: at x 140 the row begins at 185, while at x 100
  // the sum is 145 and the usual 170 stands.
  return wheel < kDesignWidth * 0.5f ? std::max(kAimLeft, wheel + kAimClearOfWheel) : kAimLeft;
}

// Where a finger touches an object: the middle of an interface element's rectangle, or the
// screen point of a scene object's position.
Vec2 screenOf(SceneObject& o) {
  if (Canvas* c = Canvas::of(o); c && o.getComponent<RectTransform>()) {
    // The canvases are brought up to date before the rectangle is read, so the touch point does
    // not come from an old layout.
    Canvas::forceUpdateCanvases();
    const Rect r = rectOf(o).rect();
    return c->localToScreen(o.transform()).multiplyPoint({r.center().x, r.center().y, 0}).xy();
  }
  return toScreen(o.transform().position());
}

// Exactly two numbers, no more. The tick methods index [0] and [1] directly on the strength of
// this check.
bool isNumberPair(const json& j) {
  return j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number();
}

// The degrees the cue turns in one frame of game step dt for a horizontal finger move of dx
// screen points: the controller's own rule (axis 0.15 per point, speed factor from the move
// in world units, 3.2 degrees per unit per second).
float turnFor(float dx, float dt, float pixelsPerUnit) {
  // With 100 points to the unit, a move of 10 points gives d = 0.1 and a factor of 1.5; 40 points
  // reach the cap of 6, and moves under half a point share the floor of 0.075. The turn grows
  // steadily with dx, which the search in moveFor depends on.
  const float d = dx / pixelsPerUnit;
  const float f = std::min(std::max(d * 300.f, 1.5f) * 0.05f, 6.f);
  return kPointerAxisScale * dx * f * dt * 3.2f;
}

// The inverse of turnFor: the finger move that turns the cue by the given degrees, found by
// bisection. It takes a magnitude, so the caller passes the absolute difference and applies the
// direction itself.
float moveFor(float degrees, float dt, float pixelsPerUnit) {
  float lo = 0, hi = kAimMaxStep;
  // A turn too large for one frame gets the longest step allowed, and the rest is left to later
  // frames.
  if (turnFor(hi, dt, pixelsPerUnit) <= degrees) return hi;
  for (int i = 0; i < 60; ++i) {
    const float mid = 0.5f * (lo + hi);
    (turnFor(mid, dt, pixelsPerUnit) < degrees ? lo : hi) = mid;
  }
  return 0.5f * (lo + hi);
}

std::string openWindow() {
  GameController* gc = playingScene().game;
  return gc ? gc->getActiveWindow() : std::string();
}

// Looks through all the windows instead of asking for the active one, so a named window counts
// even when another is open as well.
bool windowOpen(const std::string& name) {
  GameController* gc = playingScene().game;
  if (!gc) return false;
  for (SceneObject* w : gc->windows.window)
    if (w && w->activeSelf() && w->name() == name) return true;
  return false;
}

}  // namespace

// ------------------------------------------------------------------------------ loading

std::optional<ScenarioRunner> ScenarioRunner::load(const std::string& file, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read '" + file + "'";
    return std::nullopt;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  // Relative names inside the scenario are resolved against the scenario's own folder, not the
  // working directory.
  const std::filesystem::path dir = std::filesystem::path(file).parent_path();
  return parse(ss.str(), dir.string(), error);
}

// Gives the reason a step is malformed, or nothing. The tick methods read their arguments without
// testing them again, so a new argument needs its rule here too. parse puts the step's number and
// kind in front of the text.
std::optional<std::string> ScenarioRunner::check(const Step& s) {
  const json& a = s.args;
  // The contains test must come first: a is const, and indexing a const JSON object with a missing
  // key is undefined.
  auto num = [&](const char* k) { return a.contains(k) && a[k].is_number(); };
  auto str = [&](const char* k) { return a.contains(k) && a[k].is_string(); };
  if (s.kind == "down" || s.kind == "move" || s.kind == "up") {
    const bool screen = a.contains("screen") && isNumberPair(a["screen"]);
    const bool world = a.contains("world") && isNumberPair(a["world"]);
    if (!screen && !world && !str("object"))
      return "needs \"screen\": [x, y], \"world\": [x, y] or \"object\": name";
  } else if (s.kind == "wait") {
    if (!(num("seconds") && a["seconds"].get<double>() >= 0) &&
        !(a.contains("frames") && a["frames"].is_number_integer() && a["frames"].get<int>() >= 0))
      return "needs \"seconds\" >= 0 or \"frames\" >= 0";
    if (a.contains("clock") && a["clock"] != "game" && a["clock"] != "real")
      return "\"clock\" is \"game\" or \"real\"";
  } else if (s.kind == "aim") {
    const bool towards =
        a.contains("towards") && (isNumberPair(a["towards"]) || a["towards"].is_string());
    const bool ghost = str("ball") && a.contains("into") && isNumberPair(a["into"]);
    if (!num("degrees") && !towards && !ghost)
      return "needs \"degrees\", \"towards\" ([x, y] or an object name) or \"ball\" with "
             "\"into\": [x, y]";
    if (num("degrees") && !std::isfinite(a["degrees"].get<double>()))
      return "\"degrees\" must be finite";
  } else if (s.kind == "pull") {
    if (num("power")) {
      const double p = a["power"].get<double>();
      // The test is on the value and not on the JSON type, so 12.0 passes like 12 while 12.5 does
      // not.
      if (p < 0 || p > 50 || p != std::floor(p)) return "\"power\" is a whole number 0..50";
    } else if (num("fraction")) {
      const double f = a["fraction"].get<double>();
      if (f < 0 || f > 1) return "\"fraction\" is 0..1";
    } else {
      return "needs \"power\" (0..50) or \"fraction\" (0..1)";
    }
  } else if (s.kind == "spin") {
    if (!a.contains("offset") || !isNumberPair(a["offset"])) return "needs \"offset\": [right, up]";
  } else if (s.kind == "until") {
    const bool any = a.contains("shotEnded") || str("window") || a.contains("gameOver");
    if (a.contains("shotEnded") && a["shotEnded"] != true) return "\"shotEnded\" can only be true";
    if (a.contains("gameOver") && a["gameOver"] != true) return "\"gameOver\" can only be true";
    if (a.contains("timeout") && !(num("timeout") && a["timeout"].get<double>() > 0))
      return "\"timeout\" is a number of seconds > 0";
    // A timeout alone is enough: tickUntil then treats the step as a plain wait that ends without
    // failing.
    if (!any && !a.contains("timeout"))
      return "needs \"shotEnded\", \"window\", \"gameOver\" or \"timeout\"";
  } else if (s.kind == "screenshot") {
    if (!str("file")) return "needs \"file\"";
  } else if (s.kind == "dump") {
    if (a.contains("file") && !str("file")) return "\"file\" is a file name";
  } else if (s.kind == "expect") {
    if (!str("path"))
      return "needs \"path\" (a JSON pointer into the dump, e.g. \"/remainingLives\")";
    // Built only to see whether it throws, so that tickExpect can build the same pointer without a
    // try block.
    try {
      (void)json::json_pointer(a["path"].get<std::string>());
    } catch (const std::exception&) {
      return "\"path\" is not a JSON pointer";
    }
    const bool near = a.contains("near");
    if (!a.contains("equals") && !num("atLeast") && !num("atMost") && !near)
      return "needs \"equals\", \"atLeast\", \"atMost\" or \"near\" with \"within\"";
    if (near && !(num("near") && num("within"))) return "\"near\" needs a number and \"within\"";
  } else if (s.kind == "log") {
    if (!str("text")) return "needs \"text\"";
  }
  return std::nullopt;
}

// All or nothing: the first fault found ends the parse with its reason, and a runner is returned
// only when every step has passed check.
std::optional<ScenarioRunner> ScenarioRunner::parse(const std::string& text,
                                                    const std::string& baseDir,
                                                    std::string* error) {
  auto bad = [&](const std::string& why) -> std::optional<ScenarioRunner> {
    if (error) *error = why;
    return std::nullopt;
  };
  json j;
  try {
    j = json::parse(text);
  } catch (const std::exception& e) {
    return bad(std::string("not JSON: ") + e.what());
  }
  if (!j.is_object()) return bad("the scenario is a JSON object with \"steps\"");
  ScenarioRunner r;
  // Must be set before levelFile is read below, because path() resolves against it.
  r.baseDir_ = baseDir;
  if (j.contains("level")) {
    if (!j["level"].is_number_integer() || j["level"].get<int>() < 1)
      return bad("\"level\" is a level number >= 1");
    r.level_ = j["level"].get<int>();
  }
  if (j.contains("levelFile")) {
    if (!j["levelFile"].is_string()) return bad("\"levelFile\" is a file name");
    r.levelFile_ = r.path(j["levelFile"].get<std::string>());
  }
  if (j.contains("scene")) {
    if (!j["scene"].is_string()) return bad("\"scene\" is a scene name");
    r.scene_ = j["scene"].get<std::string>();
  }
  if (!j.contains("steps") || !j["steps"].is_array()) return bad("\"steps\" must be a list");
  std::size_t n = 0;
  for (const json& s : j["steps"]) {
    // Counted from 1, as fail() does while running, so both kinds of message number the steps
    // alike.
    ++n;
    const std::string where = "step " + std::to_string(n) + ": ";
    if (!s.is_object() || !s.contains("do") || !s["do"].is_string())
      return bad(where + "each step is an object with \"do\"");
    // The arguments are the whole step object, its "do" included.
    Step step{s["do"].get<std::string>(), s};
    if (!kKinds.count(step.kind)) return bad(where + "unknown step \"" + step.kind + "\"");
    if (auto why = check(step)) return bad(where + step.kind + " " + *why);
    r.steps_.push_back(std::move(step));
  }
  return r;
}

// Absolute names, and all names when there is no base folder, come back unchanged; otherwise
// "a.json" with base "runs" lands inside "runs".
std::string ScenarioRunner::path(const std::string& file) const {
  const std::filesystem::path p(file);
  if (p.is_absolute() || baseDir_.empty()) return file;
  return (std::filesystem::path(baseDir_) / p).string();
}

void ScenarioRunner::fail(const std::string& why, int status) {
  std::fprintf(stderr, "scenario: step %zu (%s): %s\n", index_ + 1,
               index_ < steps_.size() ? steps_[index_].kind.c_str() : "-", why.c_str());
  // Setting the status is what stops the run: beforeFrame tests it right after tick, before it
  // looks at the returned value. The index stays on the failing step.
  result_ = status;
}

// ------------------------------------------------------------------------------ running

std::optional<int> ScenarioRunner::beforeFrame() {
  // Goes on through steps that end with kDoneNow, so several can play ahead of one frame. Once
  // there is a status, later calls return it at once; an empty list of steps passes.
  while (!result_) {
    if (index_ >= steps_.size()) {
      result_ = kPassed;
      break;
    }
    const Step& s = steps_[index_];
    // True only on a step's first call. The stamp must not be repeated later, since tickSpin
    // reuses startGame_ to time its panel.
    if (frames_ == 0 && phase_ == 0) {
      startGame_ = Time::time();
      startReal_ = Time::unscaledTime();
    }
    const int t = tick(s);
    // Counted after the tick, so inside a tick method frames_ is the number of earlier calls. A
    // phase that sets phaseFrames_ to 0 therefore sees 1 on its next call.
    ++frames_;
    ++phaseFrames_;
    if (result_) break;
    if (t == kRunning) return std::nullopt;
    ++index_;
    phase_ = 0;
    frames_ = 0;
    phaseFrames_ = 0;
    // Each until step has to see a shot for itself; one seen by an earlier step does not count.
    // The finger's last point is not cleared here.
    sawShot_ = false;
    if (t == kDoneNextFrame) return std::nullopt;
  }
  return result_;
}

int ScenarioRunner::tick(const Step& s) {
  if (s.kind == "down" || s.kind == "move" || s.kind == "up") return tickPointer(s);
  if (s.kind == "wait") return tickWait(s);
  if (s.kind == "aim") return tickAim(s);
  if (s.kind == "pull") return tickPull(s);
  if (s.kind == "spin") return tickSpin(s);
  if (s.kind == "until") return tickUntil(s);
  if (s.kind == "screenshot") return tickScreenshot(s);
  if (s.kind == "dump") return tickDump(s);
  if (s.kind == "expect") return tickExpect(s);
  // What is left is "log", since parse lets no kind through that is not in kKinds.
  std::printf("scenario: %s\n", s.args["text"].get<std::string>().c_str());
  return kDoneNow;
}

// Sends one raw pointer event. When several places are given, "screen" goes before "world" and
// "world" before "object".
int ScenarioRunner::tickPointer(const Step& s) {
  const json& a = s.args;
  Vec2 at;
  if (a.contains("screen")) {
    at = {a["screen"][0].get<float>(), a["screen"][1].get<float>()};
  } else if (a.contains("world")) {
    at = toScreen({a["world"][0].get<float>(), a["world"][1].get<float>(), 0});
  } else {
    const std::string name = a["object"].get<std::string>();
    SceneObject* o = findNamed(name);
    if (!o) {
      fail("no object named \"" + name + "\"");
      return kDoneNow;
    }
    at = screenOf(*o);
  }
  const bool touch = a.value("touch", true);
  Input& in = Input::get();
  if (s.kind == "down") in.injectPointerDown(at, touch);
  if (s.kind == "move") in.injectPointerMove(at, touch);
  if (s.kind == "up") in.injectPointerUp(at, touch);
  pointer_ = at;
  // The game gets a frame with this event before the next step can send another.
  return kDoneNextFrame;
}

int ScenarioRunner::tickWait(const Step& s) {
  const json& a = s.args;
  // Frames win over seconds when both are given. A wait of 0 frames ends on its first call, and a
  // wait of 1 lets one frame pass.
  if (a.contains("frames")) return frames_ >= a["frames"].get<int>() ? kDoneNow : kRunning;
  const double secs = a["seconds"].get<double>();
  const bool real = a.value("clock", std::string("game")) == "real";
  const double passed = real ? Time::unscaledTime() - startReal_ : Time::time() - startGame_;
  // The tiny slack keeps a sum of frame times that falls short only by rounding from costing one
  // more frame.
  return passed >= secs - 1e-9 ? kDoneNow : kRunning;
}

// Phase 0 waits for play to allow it and presses, 1 lets the press settle, 2 drags until the angle
// fits, and 3 holds still and lifts. When a row runs out of room, phase 3 leads back to 0 for
// another press.
int ScenarioRunner::tickAim(const Step& s) {
  CueController* cc = playingScene().cue;
  GameController* gc = playingScene().game;
  Camera* cam = camera();
  if (!cc || !cc->cue || !cam) {
    fail("no cue in this scene");
    return kDoneNow;
  }
  // The limit covers the whole step, the waiting before the press included. A finger still down is
  // lifted first, so that no press is left hanging.
  if (frames_ > 6000) {
    if (pressed_) Input::get().injectPointerUp(pointer_);
    fail("the cue did not reach the angle (now " + std::to_string(cc->cueAngle()) + ")");
    return kDoneNow;
  }
  const Vec3 ball = cc->transform().position();
  // The target is fixed once, from where the balls stand at the step's first call. A second press
  // also comes through phase 0, but by then frames_ is above 0 and the target is kept.
  if (phase_ == 0 && frames_ == 0) {
    const json& t = s.args.contains("towards") ? s.args["towards"] : json();
    if (s.args.contains("degrees")) {
      target_ = s.args["degrees"].get<float>();
    } else if (s.args.contains("ball")) {
      // The ghost ball: where the cue ball's centre must be at contact to send the ball
      // along the line of centres to the point.
      SceneObject* o = findNamed(s.args["ball"].get<std::string>());
      if (!o) {
        fail("no ball named \"" + s.args["ball"].get<std::string>() + "\"");
        return kDoneNow;
      }
      const Vec3 B = o->transform().position();
      const Vec3 into{s.args["into"][0].get<float>(), s.args["into"][1].get<float>(), B.z};
      // The ghost lies behind the ball, away from the point. With the ball at (2, 0) and the point
      // at (4, 0), u is (1, 0) and the ghost is (1.62, 0); from a cue ball at (0, -1.62) that is
      // an aim of 45 degrees.
      const Vec3 u = Vec3{into.x - B.x, into.y - B.y, 0}.normalized();
      const Vec3 ghost = B - u * kGhostDistance;
      target_ = std::atan2(ghost.y - ball.y, ghost.x - ball.x) * kRad2Deg;
    } else {
      Vec3 to;
      if (t.is_string()) {
        SceneObject* o = findNamed(t.get<std::string>());
        if (!o) {
          fail("no object named \"" + t.get<std::string>() + "\"");
          return kDoneNow;
        }
        to = o->transform().position();
      } else {
        to = {t[0].get<float>(), t[1].get<float>(), 0};
      }
      target_ = std::atan2(to.y - ball.y, to.x - ball.x) * kRad2Deg;
    }
  }
  const float tolerance = s.args.value("tolerance", 0.01f);
  // Measured afresh on every call, so an error left by one move is put right by the next.
  const float diff = wrapSigned(target_ - cc->cueAngle());
  switch (phase_) {
    case 0: {  // press in a row below the ball (above it when the ball is low)
      // Paused or finished play, moving balls and an open spin panel make the step wait, not fail;
      // only the frame limit above ends that wait.
      if (gc && (gc->state.gameOver || gc->state.gamePaused)) return kRunning;
      if (cc->state().ballsInMovement || cc->state().movingWhiteBall || cc->state().spinShowed)
        return kRunning;
      // An aim that already fits needs no finger at all.
      if (std::fabs(diff) <= tolerance) return kDoneNow;
      const Vec2 b = toScreen(ball);
      // A ball at screen height 300 gets its row at 150; one at 200 would get 50, too near the
      // edge, so its row goes above at 350.
      const bool below = b.y - kAimRowOffset > 60.f;
      // Above the ball the same sideways move turns the cue the other way, so the sign is kept for
      // as long as the press lasts.
      aimSign_ = below ? 1.f : -1.f;
      const float dir = (diff > 0 ? 1.f : -1.f) * aimSign_;
      // Starts at the end the drag will move away from, which gives it the full length of the row.
      pointer_ = {dir > 0 ? aimLeftOf(*cc) : kAimRight,
                  below ? b.y - kAimRowOffset : b.y + kAimRowOffset};
      Input::get().injectPointerDown(pointer_);
      pressed_ = true;
      pressPoint_ = pointer_;
      pressReal_ = lastMoveReal_ = Time::unscaledTime();
      phase_ = 1;
      // For example, with the cue at 10 and a target of 350, diff is -20 and the target becomes
      // -10.
      target_ = cc->cueAngle() + diff;  // the same aim, unwrapped near the present angle
      phaseFrames_ = 0;
      return kRunning;
    }
    case 1:  // the press frame and the first aiming frame turn nothing
      if (phaseFrames_ >= 2) phase_ = 2;
      return kRunning;
    case 3:  // lifting: still through the protection window, and never a tap
      if (!readyToLift()) return kRunning;
      Input::get().injectPointerUp(pointer_);
      pressed_ = false;
      phaseFrames_ = 0;
      // A lift on target ends the step; a lift for lack of room goes back to phase 0 and presses a
      // new row.
      if (liftEnds_) return kDoneNextFrame;
      phase_ = 0;
      return kRunning;
    default: {
      // A popup that pauses play (the tutorial's) ends the drag where the cue stands.
      const bool interrupted = gc && (gc->state.gameOver || gc->state.gamePaused);
      if (interrupted) {
        std::printf("scenario: aim stopped at %.3f degrees: play paused or over\n",
                    static_cast<double>(cc->cueAngle()));
        // The step ends without failing here, and the finger is lifted at once, without the hold
        // that phase 3 waits for.
        Input::get().injectPointerUp(pointer_);
        pressed_ = false;
        return kDoneNextFrame;
      }
      // The lift is not sent yet: the finger first has to hold still in phase 3, or the lift could
      // take back the last of the turn.
      if (std::fabs(diff) <= tolerance) {
        phase_ = 3;
        liftEnds_ = true;
        return kRunning;
      }
      // The last frame's time stands in for the coming one. A poor guess only leaves a difference
      // that the next call corrects, and the floor keeps the step above zero.
      const float dt = std::max(Time::deltaTime(), 1e-4f);
      const float dx = moveFor(std::fabs(diff), dt, cam->pixelsPerUnit());
      const float dir = (diff > 0 ? 1.f : -1.f) * aimSign_;
      const float x = pointer_.x + dir * dx;
      // At 60 frames a second, with an axis scale of 0.15 and the factor at its cap, a 40-point
      // move turns 1.92 degrees. From x 170 there is room for 23 such moves, about 44 degrees, so
      // a wider aim takes more than one row.
      if (x < aimLeftOf(*cc) - 1 || x > kAimRight + 1) {  // out of room: lift, press again
        phase_ = 3;
        liftEnds_ = false;
        return kRunning;
      }
      pointer_.x = x;
      lastMoveReal_ = Time::unscaledTime();
      Input::get().injectPointerMove(pointer_);
      return kRunning;
    }
  }
}

// Shared by aim and pull, which must both have set pressPoint_, pressReal_ and lastMoveReal_
// before they ask. It goes by the unscaled clock, so the hold does not change with the speed of
// game time.
bool ScenarioRunner::readyToLift() const {
  // The finger has held still for the protection window (with a margin for the frame the
  // last move lands in), so the lift takes back nothing; and it has travelled past the tap's
  // reach or been down longer than a tap, so the lift aims nothing.
  const double now = Time::unscaledTime();
  const bool still = now - lastMoveReal_ >= CueController::kLiftOffSeconds + kLiftMargin;
  const bool noTap = (pointer_ - pressPoint_).length() >= kDragThreshold ||
                     now - pressReal_ >= CueController::kTapSeconds + kLiftMargin;
  return still && noTap;
}

// Presses on the cue of the power control, pulls it down in one move, sends that point once more,
// then holds still and lets go. The release comes only when readyToLift agrees.
int ScenarioRunner::tickPull(const Step& s) {
  ShotPowerScript* ps = playingScene().power;
  GameController* gc = playingScene().game;
  Camera* cam = camera();
  if (!ps || !ps->cue || !ps->posEnd || !cam) {
    fail("no power control in this scene");
    return kDoneNow;
  }
  switch (phase_) {
    case 0: {
      CueController* cc = playingScene().cue;
      // Waits for the game to accept a pull, so this step can directly follow a shot; after 6000
      // frames it fails instead.
      if (!cc || !cc->takesPull() || (gc && (gc->state.gameOver || gc->state.gamePaused))) {
        if (frames_ <= 6000) return kRunning;
        fail("play never allowed a pull");
        return kDoneNow;
      }
      pointer_ = toScreen(ps->cue->transform().position());
      Input::get().injectPointerDown(pointer_);
      pressPoint_ = pointer_;
      pressReal_ = Time::unscaledTime();
      phase_ = 1;
      return kRunning;
    }
    case 1: {
      // Power p needs a pull of p/50 of the way; aim at the middle of that step so the
      // truncation cannot round it down, and past the end mark for full power.
      const float full = std::fabs(ps->posEnd->transform().position().y - ps->initialPos.y);
      // Power 20 aims at 20.5 / 50 = 0.41 of the way, which truncates back to 20. A fraction is
      // used just as given.
      float frac = s.args.contains("power") ? (s.args["power"].get<float>() + 0.5f) / 50.f
                                            : s.args["fraction"].get<float>();
      if (s.args.contains("power") && s.args["power"].get<int>() == 50) frac = 1.05f;
      // full is in world units, so it is turned into screen points here; the pull runs towards
      // smaller y.
      pointer_.y -= frac * full * cam->pixelsPerUnit();
      Input::get().injectPointerMove(pointer_);
      phase_ = 2;
      return kRunning;
    }
    // The hold is timed from this second event, so the time must be stamped here, before phase 3
    // asks readyToLift.
    case 2:
      Input::get().injectPointerMove(pointer_);
      lastMoveReal_ = Time::unscaledTime();
      phase_ = 3;
      return kRunning;
    default:  // held still through the protection window: the release keeps the pull
      if (!readyToLift()) return kRunning;
      Input::get().injectPointerUp(pointer_);
      return kDoneNextFrame;
  }
}

// Taps the spin icon, waits for the panel, presses at the wanted strike point for a few frames,
// then waits for the panel to go away.
int ScenarioRunner::tickSpin(const Step& s) {
  CueSpinController* csc = playingScene().spin;
  CueController* cc = playingScene().cue;
  if (!csc || !csc->cueSpinBall || !cc) {
    fail("no spin panel in this scene");
    return kDoneNow;
  }
  switch (phase_) {
    case 0:
      if (cc->state().shotMyTurnDone) return kRunning;
      pointer_ = toScreen(csc->cueSpinBall->transform().position());
      Input::get().injectPointerDown(pointer_);
      phase_ = 1;
      return kRunning;
    case 1:
      Input::get().injectPointerUp(pointer_);
      phase_ = 2;
      // From here on startGame_ times the panel and no longer the step.
      startGame_ = Time::time();
      return kRunning;
    case 2:  // the panel opens over a quarter of a second
      if (Time::time() - startGame_ < CueSpinController::kOpenSeconds + 0.1) return kRunning;
      if (!cc->state().spinShowed) {
        // The icon did not take the touch: a press on the table now would be a tap that
        // aims. The strike point stays where it is.
        std::printf("scenario: the spin panel did not open; the spin stays as it was\n");
        return kDoneNow;
      }
      // The offset is taken as a world point, so it is measured from the world's origin and not
      // from the icon that was tapped.
      pointer_ = toScreen({s.args["offset"][0].get<float>(), s.args["offset"][1].get<float>(), 0});
      Input::get().injectPointerDown(pointer_);
      phase_ = 3;
      phaseFrames_ = 0;
      return kRunning;
    case 3:  // held over the selector for a few frames
      if (phaseFrames_ < 3) return kRunning;
      Input::get().injectPointerUp(pointer_);
      phase_ = 4;
      startGame_ = Time::time();
      return kRunning;
    default:
      // The closing gets the same time as the opening, so the next step's press does not come
      // while the panel is still moving.
      return Time::time() - startGame_ >= CueSpinController::kOpenSeconds + 0.1 ? kDoneNow
                                                                                : kRunning;
  }
}

// All the conditions named must hold in the same call. They are tested before the timeout, so one
// that comes true on the last frame still passes.
int ScenarioRunner::tickUntil(const Step& s) {
  const json& a = s.args;
  const double timeout = a.value("timeout", 120.0);
  const bool hasCondition =
      a.contains("shotEnded") || a.contains("window") || a.contains("gameOver");
  CueController* cc = playingScene().cue;
  GameController* gc = playingScene().game;
  // Remembers that a shot was under way at some call of this step. Without it "shotEnded" would
  // hold at once, since the table is just as still before the strike as after it.
  if (cc && (cc->state().ballsInMovement || cc->strikePending())) sawShot_ = true;
  bool met = hasCondition;
  if (a.contains("shotEnded")) {
    // Still balls are not enough: a strike may be pending or the controls may be due to return.
    // The shot counts as over once the target line is back or the game has ended.
    met = met && cc && gc && sawShot_ && !cc->state().ballsInMovement && !cc->strikePending() &&
          !isInvoking(*cc, "ShowAllControllers") &&
          (gc->state.gameOver || (cc->targetLine && cc->targetLine->activeSelf()));
  }
  if (a.contains("window")) met = met && windowOpen(a["window"].get<std::string>());
  if (a.contains("gameOver")) met = met && gc && gc->state.gameOver;
  if (met) return kDoneNow;
  if (Time::time() - startGame_ >= timeout) {
    // With only a timeout, met is never true and running out of time is the normal end.
    if (!hasCondition) return kDoneNow;
    fail("timed out after " + std::to_string(timeout) + " s of game time (open window: \"" +
         openWindow() + "\")");
    return kDoneNow;
  }
  return kRunning;
}

int ScenarioRunner::tickScreenshot(const Step& s) {
  const std::string file = path(s.args["file"].get<std::string>());
  if (!RenderSystem::get().renderToFile(file)) {
    fail("could not write the screenshot " + file);
    return kDoneNow;
  }
  std::printf("screenshot: %s\n", file.c_str());
  return kDoneNow;
}

int ScenarioRunner::tickDump(const Step& s) {
  const json j = dumpJson();
  if (!s.args.contains("file")) {
    std::printf("%s\n", j.dump(2).c_str());
    return kDoneNow;
  }
  const std::string file = path(s.args["file"].get<std::string>());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << j.dump(2) << "\n";
  // One test also covers a file that could not be opened, since writing to such a stream leaves it
  // failed.
  if (!out) fail("could not write " + file);
  return kDoneNow;
}

// Compares one value of a fresh dump with every bound the step gives. When several do not hold,
// the message of the last one tested is reported.
int ScenarioRunner::tickExpect(const Step& s) {
  const json& a = s.args;
  const json j = dumpJson();
  const std::string where = a["path"].get<std::string>();
  const json::json_pointer ptr(where);
  // Must come before the lookup below, which is not valid for a missing key in a const object.
  if (!j.contains(ptr)) {
    fail(where + " is not in the dump");
    return kDoneNow;
  }
  const json& v = j[ptr];
  // Writes the number only when the value is one, so a null or a string fails a bound instead of
  // being compared. The callers read x only after this has returned true.
  auto number = [&](double& out) {
    if (!v.is_number()) return false;
    out = v.get<double>();
    return true;
  };
  double x = 0;
  std::string why;
  // Compares JSON values: 3 equals 3.0 but not "3". Computed fractions are better tested with
  // "near", which includes its limits.
  if (a.contains("equals") && v != a["equals"])
    why = "is " + v.dump() + ", expected " + a["equals"].dump();
  if (a.contains("atLeast") && !(number(x) && x >= a["atLeast"].get<double>()))
    why = "is " + v.dump() + ", expected at least " + a["atLeast"].dump();
  if (a.contains("atMost") && !(number(x) && x <= a["atMost"].get<double>()))
    why = "is " + v.dump() + ", expected at most " + a["atMost"].dump();
  if (a.contains("near") &&
      !(number(x) && std::fabs(x - a["near"].get<double>()) <= a["within"].get<double>()))
    why = "is " + v.dump() + ", expected " + a["near"].dump() + " within " + a["within"].dump();
  if (!why.empty()) fail(where + " " + why);
  return kDoneNow;
}

json ScenarioRunner::dumpJson() {
  json j = gameStateJson();
  CueController* cc = playingScene().cue;
  if (!cc) {
    // Without a cue the dump ends here, so it has no "tutorial" entry and an expect on that path
    // fails as missing.
    j["cue"] = nullptr;
    return j;
  }
  const Vec3 b = cc->transform().position();
  // Without a ring object the dump shows a default vector in its place, so the entry keeps its
  // three numbers.
  const Vec3 ring = cc->circle ? cc->circle->transform().position() : Vec3{};
  json cue;
  cue["angle"] = cc->cueAngle();
  cue["guideEnd"] = {cc->endPosition.x, cc->endPosition.y};
  cue["ring"] = {ring.x, ring.y, ring.z};
  cue["guideOnBall"] = cc->state().ballCollideFirst;
  // Null when the guide meets no object, so an expect can tell that case with "equals": null.
  cue["guideHit"] = cc->hitInfo && cc->hitInfo->object ? json(cc->hitInfo->object->name()) : json();
  cue["cueBall"] = {b.x, b.y};
  cue["cueBallLayer"] = cc->object().layer();
  cue["steps"] = cc->lastPower();
  cue["trickShotAdd"] = {cc->state().trickShotAdd.x, cc->state().trickShotAdd.y,
                         cc->state().trickShotAdd.z};
  cue["ballsInMovement"] = cc->state().ballsInMovement;
  cue["hasCueInHand"] = GameManager::Instance().hasCueInHand;
  cue["spinShowed"] = cc->state().spinShowed;
  // Stays an empty list, not null, when there is no path object or nothing is drawn.
  json path = json::array();
  if (SceneObject* l = SceneObject::find("TargetLine/CuePath"))
    if (const auto* p = l->getComponent<CueBallPath>())
      for (Vec2 q : p->drawn()) path.push_back({q.x, q.y});
  cue["path"] = path;
  j["cue"] = cue;
  // Stays null unless the tutorial's object exists, carries its component and is active in the
  // scene, so paths below "/tutorial" are there only during the tutorial.
  json tut = nullptr;
  if (SceneObject* host = SceneObject::find("Tutorial"))
    if (auto* t = host->getComponent<tutorialAn>(); t && host->activeInHierarchy())
      tut = {{"windowOpen", t->tutWindow && t->tutWindow->activeSelf()},
             {"powerShown", t->tutIsComplete},
             {"showsPower", t->TutHand2 && t->TutHand2->activeSelf()}};
  j["tutorial"] = tut;
  return j;
}

}  // namespace p8
