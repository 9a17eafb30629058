#include "scenes/shot_planner.h"

#include <time.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace p8 {
namespace {

// Rolling slows a ball at μr g (units/s²); a ball struck at its centre slides first and
// keeps about 5/7 of its speed once it rolls.
constexpr float kRollDecel = 0.01f * 65.23f;
constexpr float kRollKeep = 5.f / 7.f;
// Candidates played in full, and how many of the best pots are tried again off their line.
constexpr std::size_t kCandidates = 10;
constexpr std::size_t kRobustChecks = 4;
// The strong bot has no noise, but a shot that only works on a knife edge is a poor bet on a
// game frame that is not bit for bit the planner's: its pots are checked this far off line.
constexpr float kStrongCheckDeg = 0.3f;
constexpr float kStrongCheckPct = 3.f;
// Sweep when no ball can be potted straight: directions round the cue ball, powers each.
constexpr int kSweepDirections = 24;
constexpr int kSweepPowers[] = {9, 22};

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

bool hasOtherThanEight(const std::vector<ShotBall>& balls) {
  for (std::size_t k = 1; k < balls.size(); ++k)
    if (balls[k].id != "8") return true;
  return false;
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
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out) && out >= 0 &&
           out <= 90;
  };
  BotSkill s;
  if (!number(text.substr(0, comma), s.aimNoiseDeg) ||
      !number(text.substr(comma + 1), s.powerNoisePct))
    return std::nullopt;
  s.name = std::string(text);
  return s;
}

ShotPlanner::ShotPlanner(TableLayout table, std::vector<TableLayout::Circle> speedUps,
                         StrikeModel strike)
    : table_(std::move(table)), speedUps_(std::move(speedUps)), strike_(strike) {}

ShotResult ShotPlanner::run(const ShotSpec& shot) const {
  if (speedUps_.empty()) return runShot(shot);
  // An object ball entering a zone leaves the step at burst times its speed; on the next step
  // it gets its own speed back, as the zone's trigger does it in the game.
  ShotRunner runner(shot);
  const std::size_t n = shot.balls.size();
  std::vector<char> inside(n, 0);
  std::vector<std::optional<Vec3>> restore(n);
  const float r = table_.ballRadius;
  while (runner.step()) {
    PhysicsSim& sim = runner.sim();
    for (std::size_t i = 1; i < n; ++i) {
      if (!runner.inPlay(i)) continue;
      const BodyId id = runner.ball(i);
      if (restore[i]) {
        sim.setVelocity(id, *restore[i]);
        restore[i].reset();
      }
      const Vec3 p = sim.position(id);
      bool now = false;
      for (const auto& z : speedUps_)
        if (len({p.x - z.center.x, p.y - z.center.y}) < z.radius + r) now = true;
      if (now && !inside[i]) {
        const Vec3 v = sim.velocity(id);
        restore[i] = v;
        sim.setVelocity(id, v * strike_.speedUpBurst);
      }
      inside[i] = now;
    }
  }
  return runner.result();
}

ShotSpec ShotPlanner::shotFor(const std::vector<ShotBall>& balls, float angleDeg, int power) const {
  ShotSpec s;
  s.table = table_;
  s.balls = balls;
  s.strikeByImpulse = true;
  const float a = angleDeg * kDeg2Rad;
  const float j = float(std::clamp(power, 0, strike_.maxPower)) * strike_.impulsePerStep;
  s.impulse = {std::cos(a) * j, std::sin(a) * j, 0};
  s.ballMass = strike_.ballMass;
  s.maxAngularVelocity = strike_.maxAngularVelocity;
  s.maxTime = 14;
  return s;
}

double ShotPlanner::leaveOf(const std::vector<ShotBall>& balls) const {
  if (balls.size() < 2) return 1;
  const bool eightLast = !hasOtherThanEight(balls);
  const float r = table_.ballRadius;
  double best = 0;
  const Vec2 c = balls[0].pos;
  for (std::size_t k = 1; k < balls.size(); ++k) {
    if (!eightLast && balls[k].id == "8") continue;
    const Vec2 b = balls[k].pos;
    for (const auto& p : table_.pockets) {
      const Vec2 toP{p.center.x - b.x, p.center.y - b.y};
      const float dBP = len(toP);
      if (dBP < 1e-4f) continue;
      const Vec2 u{toP.x / dBP, toP.y / dBP};
      const Vec2 g{b.x - u.x * 2 * r, b.y - u.y * 2 * r};
      const Vec2 toG{g.x - c.x, g.y - c.y};
      const float dCG = len(toG);
      if (dCG < 1e-4f) continue;
      const float cosCut = (toG.x * u.x + toG.y * u.y) / dCG;
      if (cosCut < 0.26f) continue;  // a cut beyond about 75 degrees
      if (!pathClear(c, g, balls, 0, k, 2 * r) || !pathClear(b, p.center, balls, 0, k, 2 * r))
        continue;
      best = std::max(best, double(cosCut * cosCut) / (1.0 + 0.04 * (dCG + dBP)));
    }
  }
  return best;
}

ShotPlanner::Outcome ShotPlanner::simulate(const std::vector<ShotBall>& balls, float angleDeg,
                                           int power, int lives) const {
  const ShotResult r = run(shotFor(balls, angleDeg, power));
  Outcome o;
  const bool eightLast = !hasOtherThanEight(balls);
  std::set<std::string> gone(r.escaped.begin(), r.escaped.end());
  std::vector<ShotBall> after;
  for (std::size_t k = 0; k < r.balls.size() && k < balls.size(); ++k) {
    const BallReport& b = r.balls[k];
    const bool down = b.pocket.has_value() || gone.count(b.id) > 0;
    if (k == 0) {
      o.scratch = down;
      after.push_back({b.id, b.finalPos});
      continue;
    }
    if (!down) {
      after.push_back({b.id, b.finalPos});
      continue;
    }
    if (b.id == "8" && !eightLast) o.eightEarly = true;
    ++o.pots;
  }
  o.cleared = !o.eightEarly && after.size() == 1;
  o.leave = o.cleared ? 1.0 : o.scratch ? 0.3 : leaveOf(after);
  if (o.eightEarly) {
    o.score = -10000;
    return o;
  }
  o.score = o.cleared ? 5000 : o.pots > 0 ? 1000 + 200 * (o.pots - 1) : 0;
  if (o.scratch) o.score -= lives <= 2 ? 20000 : 1500;
  if (o.pots == 0 && lives <= 1) o.score -= 20000;
  // The eight ball set rolling while others are up is a risk the physics cannot price: the
  // game's frame is not bit for bit the planner's, and a rack shot is chaotic. The nearer it
  // stops to a pocket, the more the shot costs.
  if (!eightLast)
    for (std::size_t k = 1; k < r.balls.size(); ++k) {
      const BallReport& b = r.balls[k];
      if (b.id != "8" || b.distance < 0.05) continue;
      float near = 1e9f;
      for (const auto& p : table_.pockets)
        near = std::min(near, len({b.finalPos.x - p.center.x, b.finalPos.y - p.center.y}));
      o.score -= 300 + 1200 * std::max(0.0, 1.0 - near / 2.0);
    }
  o.score += 300 * o.leave;
  return o;
}

PlannedShot ShotPlanner::plan(const std::vector<ShotBall>& balls, const BotSkill& skill,
                              std::mt19937_64& rng, int lives) const {
  const double cpu0 = threadCpuMs();
  PlannedShot best;
  best.expectedScore = -1e9;
  if (balls.empty()) return best;
  const bool eightLast = !hasOtherThanEight(balls);
  const float r = table_.ballRadius;
  const Vec2 c = balls[0].pos;

  // Straight pots by the ghost ball: the cue ball's centre where it touches the object ball
  // sends that ball along the line of centres to the pocket.
  std::vector<Candidate> cands;
  for (std::size_t k = 1; k < balls.size(); ++k) {
    if (!eightLast && balls[k].id == "8") continue;
    const Vec2 b = balls[k].pos;
    for (std::size_t p = 0; p < table_.pockets.size(); ++p) {
      const Vec2 pc = table_.pockets[p].center;
      const Vec2 toP{pc.x - b.x, pc.y - b.y};
      const float dBP = len(toP);
      if (dBP < 1e-4f) continue;
      const Vec2 u{toP.x / dBP, toP.y / dBP};
      const Vec2 g{b.x - u.x * 2 * r, b.y - u.y * 2 * r};
      const Vec2 toG{g.x - c.x, g.y - c.y};
      const float dCG = len(toG);
      if (dCG < 1e-4f) continue;
      const float cosCut = (toG.x * u.x + toG.y * u.y) / dCG;
      if (cosCut < 0.17f) continue;  // beyond about 80 degrees
      if (!pathClear(c, g, balls, 0, k, 1.95f * r) || !pathClear(b, pc, balls, 0, k, 1.95f * r))
        continue;
      Candidate cd;
      cd.angle = std::atan2(toG.y, toG.x) * kRad2Deg;
      cd.ball = k;
      cd.pocket = int(p);
      // Harder with the cut and the distances; a little noise breaks exact ties.
      cd.quality = double(cosCut * cosCut) / (1.0 + 0.05 * (dCG + dBP)) +
                   std::uniform_real_distribution<double>(0, 1e-6)(rng);
      // Speed the object ball needs to roll into the pocket with room to spare, and what
      // the cue ball needs for that after its slide and the cut.
      const float vObj = std::sqrt(2 * kRollDecel * (dBP + 1.5f)) / kRollKeep;
      const float vCue =
          std::sqrt(vObj * vObj / (0.975f * 0.975f * cosCut * cosCut) + 2 * kRollDecel * dCG) /
          kRollKeep;
      cd.power = int(std::ceil(vCue * strike_.ballMass / strike_.impulsePerStep));
      cands.push_back(cd);
    }
  }
  std::sort(cands.begin(), cands.end(),
            [](const Candidate& a, const Candidate& b) { return a.quality > b.quality; });
  if (cands.size() > kCandidates) cands.resize(kCandidates);

  struct Tried {
    float angle;
    int power;
    std::size_t ball;
    int pocket;
    Outcome o;
  };
  std::vector<Tried> tried;
  auto play = [&](float angle, int power, std::size_t ball, int pocket) {
    power = std::clamp(power, 1, strike_.maxPower);
    tried.push_back({angle, power, ball, pocket, simulate(balls, angle, power, lives)});
    ++best.simulated;
  };
  for (const Candidate& cd : cands)
    for (float f : {1.3f, 2.0f, 3.2f})
      play(cd.angle, int(std::lround(std::max(2.f, cd.power * f))), cd.ball, cd.pocket);

  auto anyPot = [&] {
    return std::any_of(tried.begin(), tried.end(),
                       [](const Tried& t) { return t.o.pots > 0 && t.o.score > 0; });
  };
  if (!anyPot()) {
    // Nothing goes in straight: round the cue ball, for a bank, a kick or a combination,
    // else the quietest miss.
    const float start = std::uniform_real_distribution<float>(0, 360.f / kSweepDirections)(rng);
    for (int d = 0; d < kSweepDirections; ++d)
      for (int p : kSweepPowers) play(start + d * 360.f / kSweepDirections, p, 0, -1);
  }

  // The best few pots again, off their line by the skill's spread: the bot keeps the shot
  // with the best expected outcome, not the luckiest.
  std::vector<std::size_t> order(tried.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return tried[a].o.score > tried[b].o.score;
  });
  const float aimSd = std::max(skill.aimNoiseDeg, kStrongCheckDeg);
  const float powSd = std::max(skill.powerNoisePct, kStrongCheckPct) / 100.f;
  std::size_t checked = 0;
  for (std::size_t i : order) {
    const Tried t = tried[i];
    double expected = t.o.score;
    if (t.o.pots > 0 && checked < kRobustChecks) {
      ++checked;
      double sum = 0.4 * t.o.score;
      const int up = std::max(t.power + 1, int(std::lround(t.power * (1 + powSd))));
      const int down = std::max(1, std::min(t.power - 1, int(std::lround(t.power * (1 - powSd)))));
      for (auto [da, p] : {std::pair{aimSd, t.power}, std::pair{-aimSd, t.power},
                           std::pair{0.f, std::min(up, strike_.maxPower)}, std::pair{0.f, down}}) {
        sum += 0.15 * simulate(balls, t.angle + da, p, lives).score;
        ++best.simulated;
      }
      expected = sum;
    } else if (checked >= kRobustChecks && t.o.score <= best.expectedScore) {
      break;
    }
    if (expected > best.expectedScore) {
      best.expectedScore = expected;
      best.angleDeg = t.angle;
      best.power = t.power;
      best.ball = t.ball > 0 ? balls[t.ball].id : std::string();
      best.pocket = t.pocket;
      best.expectsPot = t.o.pots > 0 && !t.o.eightEarly;
    }
  }
  best.cpuMs = threadCpuMs() - cpu0;
  return best;
}

}  // namespace p8
