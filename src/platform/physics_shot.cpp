/*
 * Turns a JSON description of a billiards shot into a simulated run and turns the outcome back
 * into JSON. Parsing converts lengths to world units, and the caller loads any named table before
 * a runner is built from the spec. The runner gives each body a tag holding its kind and index,
 * strikes the first ball on its first step, then repeats a fixed step, reading the contact events
 * after each one. Ball handles, reports and last positions share one index, the ball's place in
 * the spec. Observer callbacks from inside the simulation add path length and rolling times to the
 * same reports.
 */
#include "platform/physics_shot.h"

#include <time.h>

#include <cmath>
#include <filesystem>

#include "platform/physics_cloth.h"

namespace p8 {

namespace {

// The kind sits in the upper 32 bits and an index in the lower 32, so (2 << 32) | 5 is the solid
// named by solidNames_[5]. handleEvents takes the two apart again.
constexpr std::uint64_t kBallUser = 1ull << 32, kSolidUser = 2ull << 32, kPocketUser = 3ull << 32;
constexpr float kStep = 0.02f;

// Counts only the processor time of the calling thread, so waiting and other threads do not show.
// The value means something only as a difference.
double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// A missing optional key succeeds and leaves `out` alone, which is how defaults survive. A key
// that is present must hold a finite number; null is refused. `out` may already be overwritten
// when this returns false.
bool readNumber(const nlohmann::json& j, const char* key, float& out, std::string* error,
                bool required = false) {
  auto it = j.find(key);
  if (it == j.end()) {
    if (required && error) *error = std::string("missing \"") + key + "\"";
    return !required;
  }
  if (!it->is_number()) {
    if (error) *error = std::string("\"") + key + "\" is not a number";
    return false;
  }
  out = it->get<float>();
  if (!std::isfinite(out)) {
    if (error) *error = std::string("\"") + key + "\" is not finite";
    return false;
  }
  return true;
}

// The length must match exactly. On failure `out` may be partly filled, so callers copy it only
// after success.
bool readVec(const nlohmann::json& v, int n, float* out) {
  if (!v.is_array() || static_cast<int>(v.size()) != n) return false;
  for (int i = 0; i < n; ++i) {
    if (!v[i].is_number()) return false;
    out[i] = v[i].get<float>();
    if (!std::isfinite(out[i])) return false;
  }
  return true;
}

bool readVec2(const nlohmann::json& j, const char* key, Vec2& out, std::string* error) {
  float v[2];
  auto it = j.find(key);
  if (it == j.end() || !readVec(*it, 2, v)) {
    if (error) *error = std::string("\"") + key + "\" must be [x, y]";
    return false;
  }
  out = {v[0], v[1]};
  return true;
}

bool readVec3(const nlohmann::json& j, const char* key, Vec3& out, std::string* error) {
  float v[3];
  auto it = j.find(key);
  if (it == j.end() || !readVec(*it, 3, v)) {
    if (error) *error = std::string("\"") + key + "\" must be [x, y, z]";
    return false;
  }
  out = {v[0], v[1], v[2]};
  return true;
}

bool readUnits(const nlohmann::json& j, bool& si, std::string* error) {
  si = false;
  auto it = j.find("units");
  if (it == j.end()) return true;
  if (it->is_string() && *it == "world") return true;
  // The assignment is intended: it sets the flag and returns true in one go.
  if (it->is_string() && *it == "si") return si = true;
  if (error) *error = "\"units\" must be \"world\" or \"si\"";
  return false;
}

}  // namespace

std::optional<ShotSpec> parseShot(const nlohmann::json& j, const std::string& baseDir,
                                  std::string* error) {
  // Keeps the first message. Helpers that fail have already written theirs, so fail("") only
  // returns nullopt; the clearing below stops a message from an earlier call from being kept.
  auto fail = [&](const std::string& why) -> std::optional<ShotSpec> {
    if (error && error->empty()) *error = why;
    return std::nullopt;
  };
  if (error) error->clear();
  if (!j.is_object()) return fail("a shot is a JSON object");
  ShotSpec s;
  if (!readUnits(j, s.si, error)) return fail("");
  // Scales everything that contains a length: positions, velocity, impulse and offset. Times,
  // masses and spin are the same in both unit systems.
  const float k = s.si ? static_cast<float>(kWorldPerMetre) : 1.f;

  if (auto it = j.find("table"); it != j.end() && !it->is_null()) {
    if (!it->is_string()) return fail("\"table\" must be a file name");
    std::filesystem::path p(it->get<std::string>());
    if (p.is_relative()) p = std::filesystem::path(baseDir) / p;
    s.tableFile = p.string();
  }

  auto balls = j.find("balls");
  if (balls == j.end() || !balls->is_array() || balls->empty())
    return fail("\"balls\" must list at least the cue ball");
  for (auto& b : *balls) {
    ShotBall ball;
    if (!b.is_object() || !b.contains("id") ||
        !(b["id"].is_string() || b["id"].is_number_integer()))
      return fail("every ball needs an \"id\"");
    // Integer ids become text, so 7 and "7" are the same ball and the duplicate check below
    // refuses them together. Ids must be unique because events and escapes are reported by id
    // alone.
    ball.id = b["id"].is_string() ? b["id"].get<std::string>() : std::to_string(b["id"].get<int>());
    if (!readVec2(b, "pos", ball.pos, error)) return fail("");
    ball.pos = ball.pos * k;
    for (auto& other : s.balls)
      if (other.id == ball.id) return fail("two balls are called '" + ball.id + "'");
    s.balls.push_back(ball);
  }

  auto strike = j.find("strike");
  if (strike == j.end() || !strike->is_object()) return fail("\"strike\" is missing");
  // Velocity wins when both forms are given; the impulse is then not read.
  if (strike->contains("velocity")) {
    Vec2 v;
    if (!readVec2(*strike, "velocity", v, error)) return fail("");
    s.velocity = Vec3(v * k, 0);
    if (strike->contains("spin") && !readVec3(*strike, "spin", s.spin, error)) return fail("");
  } else if (strike->contains("impulse")) {
    Vec2 f;
    if (!readVec2(*strike, "impulse", f, error)) return fail("");
    s.strikeByImpulse = true;
    s.impulse = Vec3(f * k, 0);
    if (strike->contains("offset")) {
      if (!readVec3(*strike, "offset", s.offset, error)) return fail("");
      s.offset = s.offset * k;
    }
  } else {
    return fail("the strike needs \"velocity\" or \"impulse\"");
  }

  if (!readNumber(j, "max_time", s.maxTime, error, true)) return fail("");
  // With steps of 0.02 s the upper limit caps a run at about 180,000 steps.
  if (!(s.maxTime > 0) || s.maxTime > 3600) return fail("\"max_time\" must be in (0, 3600] s");
  if (!readNumber(j, "ball_mass", s.ballMass, error)) return fail("");
  if (!(s.ballMass > 0)) return fail("\"ball_mass\" must be positive");
  // The default is infinity and readNumber refuses non-finite values, so leaving the key out is
  // the way to have no limit.
  if (!readNumber(j, "max_angular_velocity", s.maxAngularVelocity, error)) return fail("");

  if (auto it = j.find("physics"); it != j.end()) {
    if (!it->is_object()) return fail("\"physics\" must be an object");
    ClothModel& c = s.physics.cloth;
    // These stand in for keys missing from "physics". The pair list is replaced whole below, so
    // even an empty object sets both pairs to these values; without "physics" the config's own
    // pairs stay.
    float ballE = 0.95f, ballMu = 0.f, cushionE = 0.85f, cushionMu = 0.2f;
    if (!readNumber(*it, "sliding_friction", c.slidingFriction, error) ||
        !readNumber(*it, "rolling_resistance", c.rollingResistance, error) ||
        !readNumber(*it, "spin_decay", c.spinDecay, error) ||
        !readNumber(*it, "ball_restitution", ballE, error) ||
        !readNumber(*it, "ball_friction", ballMu, error) ||
        !readNumber(*it, "cushion_restitution", cushionE, error) ||
        !readNumber(*it, "cushion_friction", cushionMu, error) ||
        !readNumber(*it, "max_travel_per_substep", s.physics.maxTravelPerSubstep, error))
      return fail("");
    s.physics.pairs = {{kBallMaterial, kBallMaterial, ballE, ballMu},
                       {kBallMaterial, kCushionMaterial, cushionE, cushionMu}};
  }
  return s;
}

// ----------------------------------------------------------------------------- runner
ShotRunner::ShotRunner(const ShotSpec& shotSpec) : spec_(shotSpec), sim_(shotSpec.physics) {
  const float radius = spec_.table ? spec_.table->ballRadius : kBallRadius;
  // The values in these two materials count only for a pair the config does not list: the
  // simulation then averages them, giving 0.90 from 0.95 and 0.85.
  PhysicsMaterial ballMat{kBallMaterial, 0.f, 0.95f};
  PhysicsMaterial cushionMat{kCushionMaterial, 0.2f, 0.85f};
  if (spec_.table) {
    const TableLayout& t = *spec_.table;
    // Solids span the ball plane with room to spare; depth does not matter to balls in play.
    const float halfDepth = 2 * radius;
    for (auto& b : t.cushions) {
      BodyDesc d;
      d.kind = BodyKind::Static;
      ShapeDesc s;
      s.type = ShapeDesc::Type::Box;
      s.halfExtents = {b.size.x / 2, b.size.y / 2, halfDepth};
      // Taken before the name is pushed, so the size is the index the name is about to get. Posts
      // continue the same list: after six cushions the first post is 6.
      s.user = kSolidUser | solidNames_.size();
      d.shapes = {s};
      d.position = Vec3(b.center, 0);
      d.rotation = Quat::axisAngle({0, 0, 1}, b.angleDeg * kDeg2Rad);
      d.material = cushionMat;
      solidNames_.push_back(b.name);
      sim_.add(d);
    }
    for (auto& c : t.posts) {
      BodyDesc d;
      ShapeDesc s;
      s.radius = c.radius;
      s.user = kSolidUser | solidNames_.size();
      d.shapes = {s};
      d.position = Vec3(c.center, 0);
      d.material = cushionMat;
      solidNames_.push_back(c.name);
      sim_.add(d);
    }
    for (auto& c : t.pockets) {
      BodyDesc d;
      // A trigger reports overlap without pushing. A ball counts as in once its surface overlaps
      // the circle, that is, when the centres are closer than the two radii together.
      d.trigger = true;
      ShapeDesc s;
      s.radius = c.radius;
      s.user = kPocketUser | pocketNames_.size();
      d.shapes = {s};
      d.position = Vec3(c.center, 0);
      pocketNames_.push_back(c.name);
      sim_.add(d);
    }
  }
  for (std::size_t i = 0; i < spec_.balls.size(); ++i) {
    BodyDesc d;
    d.kind = BodyKind::Dynamic;
    ShapeDesc s;
    s.radius = radius;
    s.user = kBallUser | i;
    d.shapes = {s};
    d.position = Vec3(spec_.balls[i].pos, 0);
    d.mass = spec_.ballMass;
    // Needed for more than keeping balls level: the simulation applies its cloth model only to
    // single-sphere dynamic bodies with this axis frozen.
    d.constraints = kFreezePositionZ;
    d.maxAngularVelocity = spec_.maxAngularVelocity;
    d.material = ballMat;
    // bodies_, report_ and lastPos_ must grow together, since the index in the ball's tag is used
    // for all of them.
    bodies_.push_back(sim_.add(d));
    BallReport r;
    r.id = spec_.balls[i].id;
    report_.push_back(r);
    lastPos_.push_back(d.position);
  }
  sim_.setObserver(this);
}

// Members are destroyed in reverse order, so the vectors the callbacks use go before sim_;
// detaching first rules out a late call.
ShotRunner::~ShotRunner() { sim_.setObserver(nullptr); }

int ShotRunner::indexOf(BodyId id) const {
  for (std::size_t i = 0; i < bodies_.size(); ++i)
    if (bodies_[i] == id) return static_cast<int>(i);
  return -1;
}

// Adds straight pieces per substep rather than per step, because impacts end substeps. A ball that
// goes 0.1 to a cushion and 0.1 back within one step gains 0.2, where comparing step ends would
// give 0.
void ShotRunner::substepDone(double, double) {
  for (std::size_t i = 0; i < bodies_.size(); ++i) {
    if (!sim_.alive(bodies_[i])) continue;
    const Vec3 p = sim_.position(bodies_[i]);
    if (p == lastPos_[i]) continue;  // a ball at rest adds nothing
    report_[i].distance += Vec3::distance(p, lastPos_[i]);
    lastPos_[i] = p;
  }
}

// Only the first time is kept, including the 0.0 that step() stores when the strike itself leaves
// the cue ball rolling.
void ShotRunner::startedRolling(BodyId id, double time) {
  int i = indexOf(id);
  if (i >= 0 && !report_[i].firstRollTime) report_[i].firstRollTime = time;
}

// Spin counts too, so a ball turning on the spot keeps the shot going. Potted balls are skipped,
// and with no ball left in play the answer is true.
bool ShotRunner::atRest() const {
  for (std::size_t i = 0; i < bodies_.size(); ++i) {
    if (!inPlay(i)) continue;
    if (sim_.velocity(bodies_[i]).sqrLength() >= 1e-10f ||
        sim_.angularVelocity(bodies_[i]).sqrLength() >= 1e-10f)
      return false;
  }
  return true;
}

double ShotRunner::kineticEnergy() const {
  double e = 0;
  const float radius = spec_.table ? spec_.table->ballRadius : kBallRadius;
  // A solid sphere has 2/5 m r². For a ball rolling at speed v this adds 0.2 m v² to the 0.5 m v²
  // of its travel, 0.7 m v² in all.
  const double inertia = 0.4 * spec_.ballMass * radius * radius;
  for (std::size_t i = 0; i < bodies_.size(); ++i) {
    if (!inPlay(i)) continue;
    e += 0.5 * spec_.ballMass * sim_.velocity(bodies_[i]).sqrLength() +
         0.5 * inertia * sim_.angularVelocity(bodies_[i]).sqrLength();
  }
  return e;
}

// Must run after each sim_.step, whose event list covers that step alone. The list is sorted by
// time, so the first match for a ball is also its earliest.
void ShotRunner::handleEvents() {
  for (const ContactEvent& ev : sim_.events()) {
    if (ev.phase != ContactPhase::Enter) continue;
    const std::uint64_t ka = ev.userA & ~0xFFFFFFFFull, kb = ev.userB & ~0xFFFFFFFFull;
    const std::size_t ia = ev.userA & 0xFFFFFFFFull, ib = ev.userB & 0xFFFFFFFFull;
    // The normal points from B to A and the relative velocity is A's minus B's, so the negated dot
    // product is the closing speed, positive when they approach.
    if (ka == kBallUser && kb == kBallUser) {
      // Balls that merely touch (racked, or one pressing on another) have met, not collided.
      if (-Vec3::dot(ev.relativeVelocity, ev.normal) < sim_.config().impactSpeed) continue;
      events_.push_back({ShotEvent::Type::Ball, ev.time, report_[ia].id, report_[ib].id});
      // These velocities are read at the end of the substep in which contact began, so they
      // include the impulse. Touches skipped above do not use up the first contact.
      if (!report_[ia].afterFirstContact) report_[ia].afterFirstContact = ev.velocityA.xy();
      if (!report_[ib].afterFirstContact) report_[ib].afterFirstContact = ev.velocityB.xy();
      continue;
    }
    // The solver's order decides which side is A, so both are handled. The other side is taken to
    // be a ball, as two static bodies never form a pair.
    const bool ballA = ka == kBallUser;
    const std::size_t ball = ballA ? ia : ib;
    const std::uint64_t otherKind = ballA ? kb : ka;
    const std::size_t other = ballA ? ib : ia;
    if (otherKind == kSolidUser) {
      // No speed threshold here: a ball that only just reaches a cushion is recorded as well.
      events_.push_back({ShotEvent::Type::Cushion, ev.time, report_[ball].id, solidNames_[other]});
    } else if (otherKind == kPocketUser && !report_[ball].pocket) {
      events_.push_back({ShotEvent::Type::Pocket, ev.time, report_[ball].id, pocketNames_[other]});
      report_[ball].pocket = pocketNames_[other];
      // The position must be read before the removal, because a removed body reports the origin.
      // Removal leaves the event list being walked intact, and the pocket name set above keeps a
      // second pocket from claiming the ball.
      report_[ball].finalPos = sim_.position(bodies_[ball]).xy();
      sim_.remove(bodies_[ball]);
    }
  }
}

void ShotRunner::checkEscapes() {
  if (!spec_.table || !spec_.table->hasCloth) return;
  const TableLayout& t = *spec_.table;
  // Half the cloth plus the cushion depth on each side: a 10 by 5 cloth with depth 0.45 allows
  // 5.45 and 2.95 from the centre.
  const Vec2 half = t.clothSize * 0.5f + Vec2(t.cushionDepth, t.cushionDepth);
  for (std::size_t i = 0; i < bodies_.size(); ++i) {
    if (!inPlay(i)) continue;
    const Vec2 d = sim_.position(bodies_[i]).xy() - t.clothCenter;
    // Written as "inside, so continue" so that a NaN position fails the test and is listed as
    // escaped. An escaped ball stays in play and stays listed even if it returns.
    if (std::fabs(d.x) <= half.x && std::fabs(d.y) <= half.y) continue;
    if (std::find(escaped_.begin(), escaped_.end(), report_[i].id) == escaped_.end())
      escaped_.push_back(report_[i].id);
  }
}

bool ShotRunner::done() const { return finished_; }

bool ShotRunner::step() {
  if (finished_) return false;
  if (!struck_) {
    struck_ = true;
    if (!bodies_.empty()) {
      const BodyId cue = bodies_[0];
      if (spec_.strikeByImpulse) {
        sim_.applyImpulse(cue, spec_.impulse, sim_.position(cue) + spec_.offset);
      } else {
        sim_.setVelocity(cue, spec_.velocity);
        sim_.setAngularVelocity(cue, spec_.spin);
      }
      // Read back rather than taken from the spec, since frozen axes and the spin limit may have
      // altered what was asked for, and an impulse gives its motion only through the simulation.
      const Vec3 v = sim_.velocity(cue), w = sim_.angularVelocity(cue);
      ClothMotion m{{v.x, v.y, 0}, {w.x, w.y, w.z}};
      const float radius = spec_.table ? spec_.table->ballRadius : kBallRadius;
      if (clothState(m, radius) == ClothState::Rolling) report_[0].firstRollTime = 0.0;
    }
  }
  sim_.step(kStep);
  // Comes before the checks below so that potted balls are already gone: they are not tested for
  // escape, their final position is ready for the trace, and they cannot delay rest.
  handleEvents();
  checkEscapes();
  if (spec_.trace) {
    TraceFrame f;
    f.time = sim_.time();
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
      const bool live = sim_.alive(bodies_[i]);
      // A removed ball still gets an entry, at its final position with zero velocity and spin, so
      // that index i means the same ball in every frame.
      f.pos.push_back(live ? sim_.position(bodies_[i]) : Vec3(report_[i].finalPos, 0));
      f.vel.push_back(sim_.velocity(bodies_[i]));
      f.spin.push_back(sim_.angularVelocity(bodies_[i]));
    }
    trace_.push_back(std::move(f));
  }
  // The tolerance absorbs the rounding of 0.02f: 1000 steps add up to about 19.9999996, which
  // would miss a limit of 20 and cost one more step.
  if (atRest() || sim_.time() >= spec_.maxTime - 1e-6) finished_ = true;
  return !finished_;
}

// Copies the state without changing it, so it can be called in the middle of a run. Potted balls
// keep the position stored when they fell; cpuMs is left for runShot to fill.
ShotResult ShotRunner::result() const {
  ShotResult r;
  r.balls = report_;
  for (std::size_t i = 0; i < bodies_.size(); ++i)
    if (!report_[i].pocket) r.balls[i].finalPos = sim_.position(bodies_[i]).xy();
  r.events = events_;
  r.escaped = escaped_;
  r.simulatedTime = sim_.time();
  r.substeps = sim_.totalSubsteps();
  r.trace = trace_;
  return r;
}

ShotResult runShot(const ShotSpec& shotSpec) {
  // Started before the runner is made, so the reported cost includes building the world.
  const double start = cpuSeconds();
  ShotRunner runner(shotSpec);
  while (runner.step()) {
  }
  ShotResult r = runner.result();
  r.cpuMs = 1000.0 * (cpuSeconds() - start);
  return r;
}

nlohmann::json shotResultToJson(const ShotResult& r, const ShotSpec& shotSpec) {
  // Undoes the scaling of parseShot for lengths and speeds. Angles, times and spin are written
  // unscaled. Pass the spec that was run, as it also decides whether the trace is written.
  const double k = shotSpec.si ? 1.0 / kWorldPerMetre : 1.0;
  auto v2 = [&](Vec2 v) { return nlohmann::json::array({v.x * k, v.y * k}); };
  auto v3 = [&](Vec3 v) { return nlohmann::json::array({v.x * k, v.y * k, v.z * k}); };
  nlohmann::json out;
  out["units"] = shotSpec.si ? "si" : "world";
  auto& balls = out["balls"] = nlohmann::json::array();
  for (auto& b : r.balls) {
    nlohmann::json jb;
    jb["id"] = b.id;
    jb["final_pos"] = v2(b.finalPos);
    jb["distance"] = b.distance * k;
    if (b.afterFirstContact) {
      const Vec2 v = *b.afterFirstContact;
      // Degrees from the x axis towards y, in the range -180 to 180: a velocity of (0, 2) gives
      // 90. The nested key and value pairs make a JSON object.
      jb["after_first_contact"] = {{"direction_deg", std::atan2(v.y, v.x) * kRad2Deg},
                                   {"speed", v.length() * k}};
    } else {
      jb["after_first_contact"] = nullptr;
    }
    // An empty json value prints as null, so the key is present even for a ball that never rolled;
    // the pocket below works the same way.
    jb["first_roll_time"] = b.firstRollTime ? nlohmann::json(*b.firstRollTime) : nlohmann::json();
    jb["pocket"] = b.pocket ? nlohmann::json(*b.pocket) : nlohmann::json();
    balls.push_back(jb);
  }
  auto& events = out["events"] = nlohmann::json::array();
  for (auto& e : r.events) {
    nlohmann::json je;
    je["time"] = e.time;
    switch (e.type) {
      case ShotEvent::Type::Ball:
        je["type"] = "ball";
        // Two plain strings in braces make a JSON array, not an object.
        je["balls"] = {e.a, e.b};
        break;
      case ShotEvent::Type::Cushion:
        je["type"] = "cushion";
        je["ball"] = e.a;
        je["cushion"] = e.b;
        break;
      case ShotEvent::Type::Pocket:
        je["type"] = "pocket";
        je["ball"] = e.a;
        je["pocket"] = e.b;
        break;
    }
    events.push_back(je);
  }
  out["escaped"] = r.escaped;
  out["simulated_time"] = r.simulatedTime;
  out["substeps"] = r.substeps;
  out["cpu_time_ms"] = r.cpuMs;
  if (shotSpec.trace) {
    auto& trace = out["trace"] = nlohmann::json::array();
    for (auto& f : r.trace) {
      nlohmann::json jf;
      jf["time"] = f.time;
      auto& jballs = jf["balls"] = nlohmann::json::array();
      // Ids come from the result's ball list, which has the same order and length as each frame.
      for (std::size_t i = 0; i < f.pos.size(); ++i)
        jballs.push_back({{"id", r.balls[i].id},
                          {"pos", v3(f.pos[i])},
                          {"vel", v3(f.vel[i])},
                          {"spin", {f.spin[i].x, f.spin[i].y, f.spin[i].z}}});
      trace.push_back(jf);
    }
  }
  return out;
}

}  // namespace p8
