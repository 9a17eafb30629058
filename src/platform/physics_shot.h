// One shot on a table, simulated from a fresh world: what the shot lab runs and what the
// physics tests check. Reads shots in the shot lab's JSON (docs/shotlab.md); the table comes
// parsed, from the game's layout reader (play/table_layout.h, format in docs/tables.md).
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/physics_sim.h"

namespace p8 {

// The parts of a table layout the physics uses, in world units (see physicsLayout).
struct TableLayout {
  struct Box {
    std::string name;
    Vec2 center, size;
    float angleDeg = 0;
  };
  struct Circle {
    std::string name;
    Vec2 center;
    float radius = 0;
  };
  std::string name;
  float ballRadius = kBallRadius;
  bool hasCloth = false;
  Vec2 clothCenter, clothSize;
  float cushionDepth = 0.45f;
  std::vector<Box> cushions;    // cushions, frame and box obstacles: solid, cushion material
  std::vector<Circle> posts;    // round obstacles: solid
  std::vector<Circle> pockets;  // triggers
};

struct ShotBall {
  std::string id;
  Vec2 pos;  // world units
};

// One shot, in world units and seconds.
struct ShotSpec {
  std::string tableFile;             // the layout file "table" names, resolved; read by the caller
  std::optional<TableLayout> table;  // none: open cloth without cushions
  std::vector<ShotBall> balls;       // the first is the cue ball
  bool strikeByImpulse = false;
  Vec3 velocity, spin;   // the cue ball's motion right after the strike
  Vec3 impulse, offset;  // or an impulse at centre + offset
  float maxTime = 20;
  float ballMass = 0.17f;
  float maxAngularVelocity = std::numeric_limits<float>::infinity();
  PhysicsConfig physics;
  bool trace = false;
  bool si = false;  // report in metres (the input was converted already)
};

// Reads the shot lab's JSON. A "table" is only named here (tableFile, relative paths taken
// from `baseDir`); the caller reads it into `table`. nullopt with `error` set for anything
// malformed.
std::optional<ShotSpec> parseShot(const nlohmann::json& j, const std::string& baseDir,
                                  std::string* error);

struct ShotEvent {
  enum class Type { Ball, Cushion, Pocket };
  Type type = Type::Ball;
  double time = 0;
  std::string a, b;  // ball ids; for a cushion or pocket, b is its name
};

struct BallReport {
  std::string id;
  Vec2 finalPos;
  double distance = 0;
  std::optional<Vec2> afterFirstContact;  // velocity just after its first ball-ball contact
  std::optional<double> firstRollTime;
  std::optional<std::string> pocket;
};

struct TraceFrame {
  double time = 0;
  std::vector<Vec3> pos, vel, spin;  // per ball, in shotSpec order
};

struct ShotResult {
  std::vector<BallReport> balls;
  std::vector<ShotEvent> events;
  std::vector<std::string> escaped;
  double simulatedTime = 0;
  std::int64_t substeps = 0;
  double cpuMs = 0;
  std::vector<TraceFrame> trace;
};

// Builds the world of a shot and plays it one fixed step at a time.
class ShotRunner : private PhysicsObserver {
 public:
  explicit ShotRunner(const ShotSpec& shotSpec);
  ~ShotRunner() override;

  // Applies the strike (once), then one fixed step. False once every ball rests or the time
  // is up.
  bool step();
  bool done() const;
  // Every ball in play at rest: squared speeds below 1e-10.
  bool atRest() const;

  PhysicsSim& sim() { return sim_; }
  const PhysicsSim& sim() const { return sim_; }
  const ShotSpec& shotSpec() const { return spec_; }
  BodyId ball(std::size_t i) const { return bodies_[i]; }
  bool inPlay(std::size_t i) const { return !report_[i].pocket && sim_.alive(bodies_[i]); }
  // Kinetic energy of the balls in play, rotation included.
  double kineticEnergy() const;
  ShotResult result() const;

 private:
  void substepDone(double time, double h) override;
  void startedRolling(BodyId id, double time) override;
  int indexOf(BodyId id) const;
  void handleEvents();
  void checkEscapes();

  ShotSpec spec_;
  PhysicsSim sim_;
  std::vector<BodyId> bodies_;
  std::vector<BallReport> report_;
  std::vector<Vec3> lastPos_;
  std::vector<std::string> solidNames_, pocketNames_;
  std::vector<ShotEvent> events_;
  std::vector<std::string> escaped_;
  std::vector<TraceFrame> trace_;
  bool struck_ = false;
  bool finished_ = false;
};

ShotResult runShot(const ShotSpec& shotSpec);

// The result as the shot lab prints it.
nlohmann::json shotResultToJson(const ShotResult& r, const ShotSpec& shotSpec);

}  // namespace p8
