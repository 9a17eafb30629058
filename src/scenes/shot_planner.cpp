#include "scenes/shot_planner.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <utility>

#include "platform/number_text.h"
#include "platform/physics_cloth.h"
#include "platform/physics_config.h"
#include "play/shot_rules.h"
#include "table/spawn_balls.h"

namespace p8 {
namespace {

constexpr float kBallMass = SpawnBalls::kBallMass;
constexpr int kPocketLayer = kLayerPocket;
constexpr int kObjectLayer = kLayerObjectBall;

// Rolling slows a ball at μr g (units/s²) on the game's cloth; a ball struck at its centre
// slides first and keeps about 5/7 of its speed once it rolls. The estimate takes g to the
// hundredth (65.23): its powers were settled with that figure, and the exact one moves a few
// of them by a step.
const float kRollDecel =
    ClothModel{}.rollingResistance * (std::round(ClothModel{}.gravity * 100.f) / 100.f);
constexpr float kRollKeep = 5.f / 7.f;
// Straight pots looked at: the likeliest first, at the power each looks to need; the rest
// only when none of those goes in. The best few that go in are tried at the other powers.
constexpr std::size_t kCandidates = 10;
constexpr std::size_t kFirstLook = 5;
constexpr std::size_t kPowerTries = 2;
constexpr float kPowerFactors[] = {2.0f, 1.3f, 3.2f};  // the first is the first look's
// At most this many of the best pots are tried again off their line.
constexpr std::size_t kRobustChecks = 4;
constexpr double kRobustMargin = 100;
// The best shots handed back, best first, for the bot to fall back on.
constexpr std::size_t kChoicesKept = 4;
// The strong bot has no noise, but a shot that only works on a knife edge is a poor bet on a
// game frame that is not bit for bit the planner's: its pots are checked this far off line.
constexpr float kStrongCheckDeg = 0.3f;
constexpr float kStrongCheckPct = 3.f;
// A candidate's play stops early once every ball is below this speed (units/s) and spin
// about the cloth's axes (rad/s; rolling at that speed is 1.3) and this far outside every
// pocket: it rolls on 0.05 at the most. Checked every few steps.
constexpr float kSettleSpeed = 0.25f;
constexpr float kSettleSpin = 2.f;
constexpr float kSettleClear = 0.25f;
constexpr int kSettleEvery = 5;
// Sweeps when no ball can be potted straight: directions round the cue ball, a power at a
// time, the next only when none has potted.
struct Sweep {
  int directions;
  int powers[3];  // 0: none
};
constexpr Sweep kSweeps[] = {{24, {22, 9, 0}}, {60, {14, 30, 6}}};
// Directions of a sweep pass tried once one of them has potted.
constexpr std::size_t kSweepAfterPot = 3;
// Spin tried on the best pots: full draw and full follow on the selector's up axis (the
// dot held at the edge of its disc, where the panel puts it exactly).
constexpr std::size_t kSpinTries = 1;
constexpr float kSpins[] = {-1.f, 1.f};

double threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

float len(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

float distToSegment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab{b.x - a.x, b.y - a.y};
  const float l2 = ab.x * ab.x + ab.y * ab.y;
  float t = l2 > 0 ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / l2 : 0.f;
  t = std::clamp(t, 0.f, 1.f);
  return len({p.x - (a.x + t * ab.x), p.y - (a.y + t * ab.y)});
}

// No ball but those skipped lies within a ball's width of the path from a to b.
bool pathClear(Vec2 a, Vec2 b, const std::vector<ShotBall>& balls, std::size_t skipA,
               std::size_t skipB, float width) {
  for (std::size_t k = 0; k < balls.size(); ++k)
    if (k != skipA && k != skipB && distToSegment(balls[k].pos, a, b) < width) return false;
  return true;
}

// The nearest two segments come to each other (zero when they cross).
float segmentsApart(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  auto side = [](Vec2 o, Vec2 p, Vec2 q) {
    return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x);
  };
  const float d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
    return 0;
  return std::min(std::min(distToSegment(a, c, d), distToSegment(b, c, d)),
                  std::min(distToSegment(c, a, b), distToSegment(d, a, b)));
}

bool hasOtherThanEight(const std::vector<ShotBall>& balls) {
  for (std::size_t k = 1; k < balls.size(); ++k)
    if (balls[k].id != "8") return true;
  return false;
}

// A straight pot by the ghost ball: the cue ball's centre where it touches ball `ball` sends
// that ball along the line of centres into pocket `pocket`.
struct GhostPot {
  std::size_t ball;
  std::size_t pocket;
  Vec2 toGhost;  // from the cue ball to the ghost ball
  float cueRun, ballRun, cosCut;
};

// Every straight pot of a legal ball whose cut's cosine is at least `minCos` and whose two
// paths are clear by `clearance`, in ball and pocket order.
std::vector<GhostPot> ghostPots(const std::vector<ShotBall>& balls, const TableLayout& table,
                                float minCos, float clearance) {
  std::vector<GhostPot> out;
  if (balls.empty()) return out;
  const bool eightLast = !hasOtherThanEight(balls);
  const float r = table.ballRadius;
  const Vec2 c = balls[0].pos;
  for (std::size_t k = 1; k < balls.size(); ++k) {
    if (!eightLast && balls[k].id == "8") continue;
    const Vec2 b = balls[k].pos;
    for (std::size_t p = 0; p < table.pockets.size(); ++p) {
      const Vec2 pc = table.pockets[p].center;
      const Vec2 toP{pc.x - b.x, pc.y - b.y};
      const float dBP = len(toP);
      if (dBP < 1e-4f) continue;
      const Vec2 u{toP.x / dBP, toP.y / dBP};
      const Vec2 g{b.x - u.x * 2 * r, b.y - u.y * 2 * r};
      const Vec2 toG{g.x - c.x, g.y - c.y};
      const float dCG = len(toG);
      if (dCG < 1e-4f) continue;
      const float cosCut = (toG.x * u.x + toG.y * u.y) / dCG;
      if (cosCut < minCos) continue;
      if (!pathClear(c, g, balls, 0, k, clearance) || !pathClear(b, pc, balls, 0, k, clearance))
        continue;
      out.push_back({k, p, toG, dCG, dBP, cosCut});
    }
  }
  return out;
}

// How far the cue ball struck at `angleDeg` passes from the nearest object ball's centre
// ahead of it, past the two radii of a contact (zero when it meets one head on).
float sweepMiss(const std::vector<ShotBall>& balls, float angleDeg, float r) {
  const float a = angleDeg * kDeg2Rad;
  const Vec2 d{std::cos(a), std::sin(a)}, c = balls[0].pos;
  float out = 1e9f;
  for (std::size_t k = 1; k < balls.size(); ++k) {
    const Vec2 to{balls[k].pos.x - c.x, balls[k].pos.y - c.y};
    const float along = to.x * d.x + to.y * d.y;
    if (along <= 0) continue;
    const float across = std::fabs(to.x * d.y - to.y * d.x);
    out = std::min(out, std::max(0.f, across - 2 * r));
  }
  return out;
}

ShotRequest requestOf(const Strike& s) {
  const float a = s.angleDeg * kDeg2Rad;
  const Vec2 d = s.direction ? *s.direction : Vec2{std::cos(a), std::sin(a)};
  return {{d.x, d.y, 0}, s.power, s.offset};
}

struct Candidate {
  float angle = 0;
  std::size_t ball = 0;
  int pocket = -1;
  double quality = 0;  // geometry: how easy the pot looks
  int power = 0;       // estimated need
};

}  // namespace

std::optional<BotSkill> BotSkill::parse(std::string_view text) {
  if (text == "strong") return BotSkill{"strong", 0.f, 0.f};
  if (text == "average") return BotSkill{"average", kAverageAim, kAveragePower};
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  auto number = [](std::string_view s, float& out) {
    return parseFloat(s, out) && std::isfinite(out) && out >= 0 && out <= 90;
  };
  BotSkill s;
  if (!number(text.substr(0, comma), s.aimNoiseDeg) ||
      !number(text.substr(comma + 1), s.powerNoisePct))
    return std::nullopt;
  s.name = std::string(text);
  return s;
}

ShotPlanner::ShotPlanner(TableLayout table, StrikeModel strike, float spinReach)
    : table_(std::move(table)), strike_(strike), spinReach_(spinReach) {}

Vec3 ShotPlanner::spinOffset(Vec2 spin) const {
  // The selector moves the strike point across the world's y (side) and depth (follow and
  // draw: up on the panel strikes the ball above its centre, towards the camera).
  return {0, -spin.x * spinReach_, -spin.y * spinReach_};
}

ShotSpec ShotPlanner::shotFor(const std::vector<ShotBall>& balls, float angleDeg, int power) const {
  ShotSpec s;
  s.table = table_;
  s.balls = balls;
  s.strikeByImpulse = true;
  const float a = angleDeg * kDeg2Rad;
  const float j = float(std::clamp(power, 0, strike_.maxPower)) * strike_.impulsePerStep;
  s.impulse = {std::cos(a) * j, std::sin(a) * j, 0};
  s.ballMass = kBallMass;
  s.maxAngularVelocity = 150.f;
  s.maxTime = strike_.maxTime;
  return s;
}

// What the planner knows of a world's bodies, the same in every copy (a copy makes its bodies
// in the same order, so they get the same handles).
struct ShotPlanner::Roles {
  shot_rules::ShotWorld world;  // the copy as the shot's rules see it: balls, triggers, guide
  PhysicsConfig config;
  std::uint32_t layers = 0xFFFFFFFFu;  // the layers copied
  // What a rolling ball can meet, in the table's plane: the pockets' and speed-up zones'
  // triggers as circles a ball's centre must keep out of, and the solids (cushions, frame,
  // posts) as circles and boxes its surface must keep off.
  struct Circle {
    Vec2 at;
    float radius = 0;
  };
  struct Box {
    Vec2 corner[4];
    Vec2 at, axis, half;
    float bound = 0;  // the radius of the circle round it
  };
  std::vector<Circle> captures, posts;
  std::vector<Box> boxes;
  float ballRadius = kBallRadius;
  // The copy every candidate is played on, and its state as made.
  std::unique_ptr<PhysicsSim> copy;
  std::shared_ptr<const PhysicsSim::Snapshot> start;
  mutable bool fresh = true;
};

namespace {

// The layers whose bodies can meet a ball in play: a lean copy leaves the others out.
std::uint32_t layersMeetingBalls(const LayerMatrix& m) {
  std::uint32_t out = 0;
  for (int l = 0; l < LayerMatrix::kLayers; ++l)
    if (m.collides(l, kLayerCueBall) || m.collides(l, kLayerCueBallAimed) ||
        m.collides(l, kObjectLayer))
      out |= 1u << l;
  return out;
}

ShotPlanner::Roles rolesOf(const PlanWorld& w, const TableLayout& table, int pocketLayer,
                           std::uint32_t layers, float maxTime) {
  ShotPlanner::Roles r;
  r.config = w.sim->config();
  r.layers = layers;
  r.copy = std::make_unique<PhysicsSim>(r.config);
  PhysicsSim& probe = *r.copy;
  shot_rules::ShotWorld& sw = r.world;
  sw.sim = &probe;
  sw.guideMask = w.guideMask;
  sw.cueRadius = w.cueRadius;
  sw.separateLayers = w.separateLayers;
  sw.maxTime = maxTime;
  std::vector<BodyId>& balls = sw.balls;
  const std::vector<BodyId> map = w.sim->copyInto(probe, layers);
  for (BodyId b : w.bodies)
    balls.push_back(b.valid() && b.index <= map.size() ? map[b.index - 1] : BodyId{});
  for (std::size_t k = 1; k < w.balls.size() && k < balls.size(); ++k)
    if (w.balls[k].id == "8") sw.eight = k;
  // Potted balls in the tray play no part in the shot: they sleep in the copy.
  for (BodyId id : map)
    if (id.valid() && probe.kind(id) == BodyKind::Dynamic &&
        std::find(balls.begin(), balls.end(), id) == balls.end())
      probe.sleep(id);
  for (BodyId id : map) {
    if (!id.valid()) continue;
    if (sw.triggers.size() < id.index) sw.triggers.resize(id.index, shot_rules::TriggerRole::None);
    if (!probe.isTrigger(id) || probe.layer(id) != pocketLayer) continue;
    const Vec3 p = probe.position(id);
    bool pocket = false;
    for (const auto& pk : table.pockets)
      if (std::hypot(p.x - pk.center.x, p.y - pk.center.y) < 1e-3f) pocket = true;
    sw.triggers[id.index - 1] =
        pocket ? shot_rules::TriggerRole::Pocket : shot_rules::TriggerRole::SpeedUp;
  }
  r.ballRadius = table.ballRadius;
  if (!balls.empty())
    for (const ShapeDesc& sh : probe.shapes(balls[0]))
      if (sh.type == ShapeDesc::Type::Sphere) r.ballRadius = sh.radius;
  for (BodyId id : map) {
    if (!id.valid() || std::find(balls.begin(), balls.end(), id) != balls.end()) continue;
    const bool trigger = probe.isTrigger(id);
    // Triggers of other layers than the pockets' play no part in a ball's run.
    if (trigger && probe.layer(id) != pocketLayer) continue;
    const Vec3 at = probe.position(id);
    const Quat q = probe.rotation(id);
    const bool flat = std::fabs(q.x) < 1e-4f && std::fabs(q.y) < 1e-4f;
    for (const ShapeDesc& sh : probe.shapes(id)) {
      const Vec2 c = (at + q.rotate(sh.center)).xy();
      const bool box = sh.type == ShapeDesc::Type::Box;
      const float bound = box ? sh.halfExtents.length() + r.config.boxMargin : sh.radius;
      if (trigger) {
        r.captures.push_back({c, bound + r.ballRadius});
      } else if (box && flat) {
        ShotPlanner::Roles::Box b;
        b.at = c;
        b.axis = q.rotate({1, 0, 0}).xy().normalized();
        b.half = {sh.halfExtents.x + r.config.boxMargin, sh.halfExtents.y + r.config.boxMargin};
        b.bound = b.half.length();
        const Vec2 u = b.axis * b.half.x, v = Vec2{-b.axis.y, b.axis.x} * b.half.y;
        b.corner[0] = c + u + v;
        b.corner[1] = c - u + v;
        b.corner[2] = c - u - v;
        b.corner[3] = c + u - v;
        r.boxes.push_back(b);
      } else {
        r.posts.push_back({c, bound});
      }
    }
  }
  r.start = probe.snapshot();
  return r;
}

// A ball whose rolling line keeps this much further than touching from everything it could
// meet rolls to the stop of its path on the cloth.
constexpr float kRollClear = 0.03f;

float apartFromBox(Vec2 a, Vec2 b, const ShotPlanner::Roles::Box& box) {
  auto inside = [&](Vec2 p) {
    const Vec2 d = p - box.at;
    const float x = d.x * box.axis.x + d.y * box.axis.y, y = -d.x * box.axis.y + d.y * box.axis.x;
    return std::fabs(x) <= box.half.x && std::fabs(y) <= box.half.y;
  };
  if (inside(a) || inside(b)) return 0;
  float out = 1e9f;
  for (int k = 0; k < 4; ++k)
    out = std::min(out, segmentsApart(a, b, box.corner[k], box.corner[(k + 1) % 4]));
  return out;
}

// Where every ball comes to rest, once each that still moves rolls on a line that keeps clear
// of every ball, solid, pocket and speed-up zone to its stop (where the cloth model's path
// ends): false while a contact, a trigger or the cue's first-contact rule can still act, or a
// ball slides.
struct RestsFree {
  std::vector<Vec2> from;
  std::vector<bool> rolling;

  bool operator()(const shot_rules::ShotRun& run, const ShotPlanner::Roles& roles,
                  std::vector<Vec2>& rest) {
    if (!run.struck() || run.contact().aimed() || run.inSpeedUpZone()) return false;
    const std::size_t n = run.balls();
    const float r = roles.ballRadius;
    rest.resize(n);
    from.resize(n);
    rolling.assign(n, false);
    for (std::size_t i = 0; i < n; ++i) {
      rest[i] = from[i] = run.at(i);
      if (!run.moving(i)) continue;
      const Vec3 v = run.velocity(i), w = run.spin(i);
      const ClothMotion m{{v.x, v.y, 0}, {w.x, w.y, w.z}};
      const ClothState state = clothState(m, r);
      if (state == ClothState::Sliding) return false;
      if (state == ClothState::Resting) continue;  // spins where it stands
      double dx = 0, dy = 0;
      ClothPath(m, r, roles.config.cloth).displacement(1e6, dx, dy);
      rest[i] = from[i] + Vec2{float(dx), float(dy)};
      rolling[i] = true;
    }
    // The balls first (where a run most often meets something), then the table, of which the
    // bounds of the rolling line rule out most.
    for (std::size_t i = 0; i < n; ++i) {
      if (!rolling[i]) continue;
      const Vec2 a = from[i], b = rest[i];
      for (std::size_t j = 0; j < n; ++j) {
        if (j == i || run.down(j) || (rolling[j] && j < i)) continue;
        const float apart =
            rolling[j] ? segmentsApart(a, b, from[j], rest[j]) : distToSegment(from[j], a, b);
        if (apart < 2 * r + kRollClear) return false;
      }
    }
    const float reach = r + kRollClear;
    for (std::size_t i = 0; i < n; ++i) {
      if (!rolling[i]) continue;
      const Vec2 a = from[i], b = rest[i];
      const Vec2 lo{std::min(a.x, b.x) - reach, std::min(a.y, b.y) - reach};
      const Vec2 hi{std::max(a.x, b.x) + reach, std::max(a.y, b.y) + reach};
      auto near = [&](Vec2 c, float radius) {
        return c.x + radius >= lo.x && c.x - radius <= hi.x && c.y + radius >= lo.y &&
               c.y - radius <= hi.y;
      };
      for (const auto& c : roles.captures)
        if (near(c.at, c.radius) && distToSegment(c.at, a, b) < c.radius + kRollClear) return false;
      for (const auto& c : roles.posts)
        if (near(c.at, c.radius) && distToSegment(c.at, a, b) < c.radius + reach) return false;
      for (const auto& box : roles.boxes)
        if (near(box.at, box.bound) && apartFromBox(a, b, box) < reach) return false;
    }
    return true;
  }
};

// Every ball in play slow (rolling, or nearly) and clear of the pockets.
bool settled(const shot_rules::ShotRun& run, const TableLayout& table) {
  for (std::size_t i = 0; i < run.balls(); ++i) {
    if (run.down(i) || !run.moving(i)) continue;
    const Vec3 v = run.velocity(i), w = run.spin(i);
    if (v.sqrLength() > kSettleSpeed * kSettleSpeed ||
        w.x * w.x + w.y * w.y > kSettleSpin * kSettleSpin)
      return false;
    const Vec2 p = run.at(i);
    for (const auto& pk : table.pockets)
      if (len({p.x - pk.center.x, p.y - pk.center.y}) < pk.radius + kSettleClear) return false;
  }
  return true;
}

}  // namespace

double ShotPlanner::leaveOf(const std::vector<ShotBall>& balls) const {
  if (balls.size() < 2) return 1;
  const float r = table_.ballRadius;
  double best = 0;
  // A cut beyond about 75 degrees leaves nothing.
  for (const GhostPot& g : ghostPots(balls, table_, 0.26f, 2 * r))
    best = std::max(best, double(g.cosCut * g.cosCut) / (1.0 + 0.04 * (g.cueRun + g.ballRun)));
  return best;
}

ShotPlanner::Outcome ShotPlanner::simulate(const PlanWorld& world, const Strike& strike, int lives,
                                           bool full) const {
  // In full, the whole world as the game holds it; else a lean copy of what can meet the
  // balls (the same play but for the float noise of another order of bodies).
  const std::uint32_t layers = full ? 0xFFFFFFFFu : layersMeetingBalls(world.sim->config().layers);
  return play(world, rolesOf(world, table_, kPocketLayer, layers, strike_.maxTime), strike, lives,
              full);
}

ShotPlanner::Outcome ShotPlanner::play(const PlanWorld& world, const Roles& roles,
                                       const Strike& strike, int lives, bool full) const {
  const std::vector<ShotBall>& balls = world.balls;
  const bool eightLast = !hasOtherThanEight(balls);
  // Every shot starts from the copy as it was made.
  if (!roles.fresh) roles.copy->restore(*roles.start);
  roles.fresh = false;
  shot_rules::ShotRun run(roles.world, requestOf(strike));
  const shot_rules::ShotRecord& record = run.record();
  Outcome o;
  std::vector<Vec2> rest;
  RestsFree restsFree;
  bool rolledOut = false;
  for (int n = 1; run.step(); ++n) {
    if (full) continue;
    // Decided early: the eight ball down before its time loses the level whatever follows;
    // every ball that still moves rolls free to its stop, where the cloth model ends its
    // path; or every ball so slow, and so far from a pocket, that nothing can drop any more
    // and none moves by more than a few hundredths (what the leave reads is where they
    // stand).
    if (record.eightEarly()) {
      o.cut = true;
      break;
    }
    if (n % kSettleEvery == 0 &&
        ((rolledOut = restsFree(run, roles, rest)) || settled(run, table_))) {
      o.cut = true;
      break;
    }
  }
  auto at = [&](std::size_t k) { return rolledOut ? rest[k] : run.at(k); };
  std::vector<ShotBall> after;
  for (std::size_t k = 0; k < run.balls(); ++k) {
    o.final.push_back(at(k));
    o.down.push_back(run.down(k));
    if (k == 0 || !run.down(k)) after.push_back({balls[k].id, at(k)});
  }
  o.scratch = record.cueDown();
  o.pots = record.potted();
  o.eightEarly = record.eightEarly();
  o.cleared = !o.eightEarly && after.size() == 1;
  o.leave = o.cleared ? 1.0 : o.scratch ? 0.3 : leaveOf(after);
  if (o.eightEarly) {
    o.score = -10000;
    return o;
  }
  o.score = o.cleared ? 5000 : o.pots > 0 ? 1000 + 200 * (o.pots - 1) : 0;
  if (o.scratch) o.score -= lives <= 2 ? 20000 : 1500;
  if (o.pots == 0 && lives <= 1) o.score -= 20000;
  // The eight ball set rolling while others are up is a risk: the nearer it stops to a
  // pocket, the more the shot costs.
  if (const std::size_t eight = roles.world.eight; !eightLast && eight) {
    const Vec2 to = at(eight);
    const Vec2 from = balls[eight].pos;
    if (len({to.x - from.x, to.y - from.y}) > 0.05f) {
      float near = 1e9f;
      for (const auto& p : table_.pockets)
        near = std::min(near, len({to.x - p.center.x, to.y - p.center.y}));
      o.score -= 300 + 1200 * std::max(0.0, 1.0 - near / 2.0);
    }
  }
  o.score += 300 * o.leave;
  return o;
}

// One plan's search: the candidates played so far and what each came to.
struct ShotPlanner::Search {
  struct Tried {
    Strike s;
    std::size_t ball;
    int pocket;
    Vec2 spin;
    Outcome o;
    std::size_t cand = 0;  // the straight pot it plays, when it plays one
  };

  const ShotPlanner& planner;
  const PlanWorld& world;
  const Roles& roles;
  int lives;
  PlannedShot& best;
  std::vector<Candidate> cands;
  std::vector<Tried> tried;

  void play1(float angle, int power, Vec2 spin, std::size_t ball, int pocket,
             std::size_t cand = 0) {
    Strike s;
    s.angleDeg = angle;
    s.power = std::clamp(power, 1, planner.strike_.maxPower);
    s.offset = planner.spinOffset(spin);
    tried.push_back({s, ball, pocket, spin, planner.play(world, roles, s, lives, false), cand});
    ++best.simulated;
  }
  void playCand(std::size_t c, float factor) {
    const Candidate& cd = cands[c];
    play1(cd.angle, int(std::lround(std::max(2.f, cd.power * factor))), {}, cd.ball, cd.pocket, c);
  }
  static bool goesIn(const Tried& t) { return t.o.pots > 0 && t.o.score > 0; }
  bool anyPot() const { return std::any_of(tried.begin(), tried.end(), goesIn); }
  // Indices of the tried shots that pass `keep`, best score first.
  template <class Keep>
  std::vector<std::size_t> bestOf(Keep keep) const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < tried.size(); ++i)
      if (keep(tried[i])) out.push_back(i);
    std::stable_sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) {
      return tried[a].o.score > tried[b].o.score;
    });
    return out;
  }

  // Straight pots by the ghost ball, cuts up to about 80 degrees, the likeliest first.
  void findStraightPots(std::mt19937_64& rng) {
    const TableLayout& table = planner.table_;
    for (const GhostPot& g : ghostPots(world.balls, table, 0.17f, 1.95f * table.ballRadius)) {
      const float dCG = g.cueRun, dBP = g.ballRun, cosCut = g.cosCut;
      Candidate cd;
      cd.angle = std::atan2(g.toGhost.y, g.toGhost.x) * kRad2Deg;
      cd.ball = g.ball;
      cd.pocket = int(g.pocket);
      // Harder with the cut and the distances; a little noise breaks exact ties.
      cd.quality = double(cosCut * cosCut) / (1.0 + 0.05 * (dCG + dBP)) +
                   std::uniform_real_distribution<double>(0, 1e-6)(rng);
      // Speed the object ball needs to roll into the pocket with room to spare, and what
      // the cue ball needs for that after its slide and the cut.
      const float vObj = std::sqrt(2 * kRollDecel * (dBP + 1.5f)) / kRollKeep;
      const float vCue =
          std::sqrt(vObj * vObj / (0.975f * 0.975f * cosCut * cosCut) + 2 * kRollDecel * dCG) /
          kRollKeep;
      cd.power = int(std::ceil(vCue * kBallMass / planner.strike_.impulsePerStep));
      cands.push_back(cd);
    }
    std::sort(cands.begin(), cands.end(),
              [](const Candidate& a, const Candidate& b) { return a.quality > b.quality; });
    if (cands.size() > kCandidates) cands.resize(kCandidates);
  }

  // The likeliest straight pots at the power each looks to need, the rest when none goes in;
  // then the other powers for the best pots found, else for every candidate.
  void playStraightPots() {
    const std::size_t first = std::min(cands.size(), kFirstLook);
    for (std::size_t c = 0; c < first; ++c) playCand(c, kPowerFactors[0]);
    if (!anyPot())
      for (std::size_t c = first; c < cands.size(); ++c) playCand(c, kPowerFactors[0]);
    std::vector<std::size_t> again = bestOf(goesIn);
    if (again.size() > kPowerTries) again.resize(kPowerTries);
    if (again.empty())
      for (std::size_t i = 0; i < tried.size(); ++i) again.push_back(i);
    for (std::size_t i : again)
      for (std::size_t f = 1; f < std::size(kPowerFactors); ++f)
        playCand(tried[i].cand, kPowerFactors[f]);
  }

  // Nothing goes in straight: round the cue ball, for a bank, a kick or a combination, else
  // the quietest miss; a finer round when the first finds no pot.
  void sweep(std::mt19937_64& rng) {
    const float r = planner.table_.ballRadius;
    for (std::size_t round = 0; round < std::size(kSweeps) && !anyPot(); ++round) {
      const Sweep& sw = kSweeps[round];
      const float start = std::uniform_real_distribution<float>(0, 360.f / sw.directions)(rng);
      // Every other direction first, the ones between when those find no pot. Within a pass
      // the directions that meet an object ball head on go first; once one pots, only a few
      // more are tried for a better one.
      for (int p : sw.powers)
        for (int half = 0; half < 2; ++half) {
          if (p <= 0 || anyPot()) continue;
          std::vector<std::pair<float, float>> dirs;  // how far from a ball's line, the angle
          for (int d = half; d < sw.directions; d += 2) {
            const float a = start + float(d) * 360.f / float(sw.directions);
            dirs.push_back({sweepMiss(world.balls, a, r), a});
          }
          std::stable_sort(dirs.begin(), dirs.end(),
                           [](const auto& x, const auto& y) { return x.first < y.first; });
          std::size_t after = 0;
          for (const auto& [miss, a] : dirs) {
            if (anyPot() && after++ >= kSweepAfterPot) break;
            play1(a, p, {}, 0, -1);
          }
        }
    }
  }

  // Spin where it helps: draw or stop for a pot whose cue ball follows into a pocket, follow
  // or draw for a better leave, on the best few pots.
  void trySpin() {
    std::vector<std::size_t> pots =
        bestOf([](const Tried& t) { return t.o.pots > 0 && !t.o.eightEarly; });
    if (pots.size() > kSpinTries || !world.spin) pots.resize(world.spin ? kSpinTries : 0);
    for (std::size_t i : pots) {
      const Tried t = tried[i];
      for (float y : kSpins) play1(t.s.angleDeg, t.s.power, {0, y}, t.ball, t.pocket);
    }
  }

  // What a pot gives off its line by the skill's spread: its plan and the four tries beside it,
  // weighted; given up once even the tries to come going as planned would not make it the best.
  double offLine(const Tried& t, float aimSd, float powSd) {
    double sum = 0.4 * t.o.score;
    const int power = t.s.power;
    const int up = std::max(power + 1, int(std::lround(power * (1 + powSd))));
    const int down = std::max(1, std::min(power - 1, int(std::lround(power * (1 - powSd)))));
    const std::pair<float, int> tries[] = {{aimSd, power},
                                           {-aimSd, power},
                                           {0.f, std::min(up, planner.strike_.maxPower)},
                                           {0.f, down}};
    for (std::size_t k = 0; k < std::size(tries); ++k) {
      Strike s = t.s;
      s.angleDeg += tries[k].first;
      s.power = tries[k].second;
      sum += 0.15 * planner.play(world, roles, s, lives, false).score;
      ++best.simulated;
      const double most = sum + 0.15 * double(std::size(tries) - k - 1) * t.o.score;
      if (most <= best.expectedScore) return most;
    }
    return sum;
  }

  // The best few pots again, off their line by the skill's spread: the bot keeps the shot with
  // the best expected outcome, not the luckiest.
  void choose(const BotSkill& skill) {
    std::vector<std::size_t> order = bestOf([](const Tried&) { return true; });
    // A pot is checked only while its plan could beat the best expected so far by a margin
    // (what a shot gives off its line is no more than it gives on it, as a rule).
    const float aimSd = std::max(skill.aimNoiseDeg, kStrongCheckDeg);
    const float powSd = std::max(skill.powerNoisePct, kStrongCheckPct) / 100.f;
    // One check a line (a ball into a pocket, or a sweep's direction): the checks go to other
    // lines rather than to the powers and spins of one already tried.
    std::size_t checked = 0;
    std::vector<std::pair<std::size_t, float>> lines;
    auto lineOf = [](const Tried& t) {
      return std::pair{t.ball * 16 + std::size_t(t.pocket + 1), t.ball > 0 ? 0.f : t.s.angleDeg};
    };
    // With the pots all on one line no check can change the choice: the shots not checked
    // count for no more than the best checked, so they keep their order by plan whatever the
    // check finds, and there is no other line for it to rule in or out.
    std::vector<std::pair<std::size_t, float>> potLines;
    for (const Tried& t : tried)
      if (t.o.pots > 0 && std::find(potLines.begin(), potLines.end(), lineOf(t)) == potLines.end())
        potLines.push_back(lineOf(t));
    const bool oneLine = potLines.size() < 2;
    for (std::size_t i : order) {
      const Tried t = tried[i];
      if (t.o.score <= best.expectedScore && best.choices.size() >= kChoicesKept) break;
      double expected = t.o.score;
      const bool newLine = std::find(lines.begin(), lines.end(), lineOf(t)) == lines.end();
      if (t.o.pots > 0 && !oneLine && checked < kRobustChecks && newLine &&
          t.o.score > best.expectedScore + kRobustMargin) {
        ++checked;
        lines.push_back(lineOf(t));
        expected = offLine(t, aimSd, powSd);
      } else if (!best.choices.empty()) {
        // Not tried off its line: no better than the best that was.
        expected = std::min(expected, best.expectedScore);
      }
      ShotChoice ch;
      ch.angleDeg = t.s.angleDeg;
      ch.power = t.s.power;
      ch.spin = t.spin;
      ch.ball = t.ball > 0 ? world.balls[t.ball].id : std::string();
      ch.pocket = t.pocket;
      ch.expectsPot = t.o.pots > 0 && !t.o.eightEarly;
      ch.score = t.o.score;
      ch.expectedScore = expected;
      best.choices.push_back(ch);
      best.expectedScore = std::max(best.expectedScore, expected);
    }
    std::stable_sort(
        best.choices.begin(), best.choices.end(),
        [](const ShotChoice& a, const ShotChoice& b) { return a.expectedScore > b.expectedScore; });
    if (best.choices.size() > kChoicesKept) best.choices.resize(kChoicesKept);
  }
};

PlannedShot ShotPlanner::plan(const PlanWorld& world, const BotSkill& skill, std::mt19937_64& rng,
                              int lives) const {
  const double cpu0 = threadCpuMs();
  PlannedShot best;
  if (world.balls.empty() || !world.sim) return best;
  // Candidates are screened on lean copies; the bot checks its choice on a full one.
  const Roles roles = rolesOf(world, table_, kPocketLayer,
                              layersMeetingBalls(world.sim->config().layers), strike_.maxTime);
  Search search{*this, world, roles, lives, best, {}, {}};
  search.findStraightPots(rng);
  search.playStraightPots();
  search.sweep(rng);
  search.trySpin();
  search.choose(skill);
  best.cpuMs = threadCpuMs() - cpu0;
  return best;
}

}  // namespace p8
