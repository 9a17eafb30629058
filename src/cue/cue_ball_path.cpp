/*
 * Redraws the guide's line for the cue ball after contact, replaying the shot only when something
 * it depends on has changed. Each frame update() asks wanted() whether the guide is in a state to
 * show a path, then inputs() gathers the shot, the ring, the length and the ball positions. If
 * these equal the set kept in shown_, the line stays as it is. Otherwise worldNow() lists the
 * bodies, predictCuePath() plays the shot on a copy of the simulation, and the points go to the
 * line. wanted() must pass first, because inputs() and worldNow() use pointers that it has
 * checked.
 */
#include "cue/cue_ball_path.h"

#include "cue/cue_controller.h"
#include "cue/cue_spin_controller.h"
#include "cue/shot_power_script.h"
#include "platform/line.h"
#include "platform/physics.h"
#include "shell/stored_keys.h"
#include "table/spawn_balls.h"
#include "table/speeduppots.h"

namespace p8 {
namespace {

// A path shorter than this from the ring (a stun shot's cue ball stopping dead) shows nothing.
constexpr float kShortest = 0.01f;

}  // namespace

std::vector<Vec2> predictCuePath(const CuePathWorld& world, const ShotRequest& shot, Vec2 ring,
                                 float length) {
  std::vector<Vec2> out;
  // worldNow() keeps an invalid cue ball id in slot 0 rather than dropping it, so that case ends
  // here instead of another ball being taken for the cue ball.
  if (!world.sim || world.balls.empty() || !world.balls[0].valid() || length <= 0) return out;
  PhysicsSim copy(world.sim->config());
  shot_rules::ShotWorld sw = shot_rules::copyForShot(*world.sim, copy, world.balls, world.eight,
                                                     world.pockets, world.zones);
  sw.guideMask = world.guideMask;
  sw.cueRadius = world.cueRadius;
  sw.separateLayers = world.separateLayers;
  const std::vector<Vec2> path =
      shot_rules::cueBallPathAfterContact(sw, shot, CueBallPath::kMaxSteps, length);
  if (path.empty()) return out;
  out.push_back(ring);
  float along = 0;
  for (Vec2 p : path) {
    const Vec2 from = out.back();
    const float piece = (p - from).length();
    // The last piece is cut by interpolation: with length 3, along 2.5 and a piece of 1, the end
    // lies 0.5 of the way along it. Since along is still below length here, piece is above zero
    // and the division holds.
    if (along + piece >= length) {
      out.push_back(from + (p - from) * ((length - along) / piece));
      along = length;
      break;
    }
    along += piece;
    out.push_back(p);
  }
  if (along < kShortest) out.clear();
  return out;
}

bool CueBallPath::Inputs::operator==(const Inputs& o) const {
  // Exact comparison, with no tolerance: the slightest change of aim or of a ball's place brings a
  // new prediction.
  auto same3 = [](Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
  if (!same3(shot.direction, o.shot.direction) || !same3(shot.offset, o.shot.offset) ||
      shot.power != o.shot.power || ring.x != o.ring.x || ring.y != o.ring.y ||
      length != o.length || balls.size() != o.balls.size())
    return false;
  for (std::size_t i = 0; i < balls.size(); ++i)
    if (balls[i].x != o.balls[i].x || balls[i].y != o.balls[i].y) return false;
  return true;
}

bool CueBallPath::wanted() const {
  if (!stored::guideCuePath() || !cue || !line || !rack) return false;
  // Only while the guide stands on a ball and shows its line; not while a shot rolls, the cue
  // ball is dragged or the spin panel is open (its icon then stands over the table).
  const CueState& st = cue->state();
  if (!st.ballCollideFirst || st.ballsInMovement || st.movingWhiteBall || st.spinShowed)
    return false;
  if (!cue->lineRenderer3 || !cue->lineRenderer3->enabled() || !cue->hitInfo ||
      !cue->hitInfo->object)
    return false;
  if (!cue->targetLine || !cue->targetLine->activeInHierarchy()) return false;
  return !spin || spin->closedLayoutKnown;
}

std::optional<CueBallPath::Inputs> CueBallPath::inputs() const {
  // A pull below 1 counts as none, so the line keeps the last real power until the pull reaches 1.
  const bool pulling = power && power->mouseDown && power->powerOfPull() >= 1;
  const int p = pulling ? power->powerOfPull() : lastPower_;
  const std::optional<ShotRequest> shot = cue->strikeRequest(p);
  if (!shot) return std::nullopt;
  Inputs in;
  in.shot = *shot;
  in.ring = cue->endPosition.xy();
  // As long as the object ball's line: three centre distances at the contact.
  const Vec3 b = cue->hitInfo->object->transform().position();
  in.length = 3 * (b.xy() - in.ring).length();
  for (std::size_t i : rack->inPlay())
    in.balls.push_back(rack->balls[i]->transform().position().xy());
  return in;
}

CuePathWorld CueBallPath::worldNow() const {
  PhysicsWorld& physics = PhysicsWorld::current();
  CuePathWorld w;
  w.sim = &physics.sim();
  w.guideMask = cue->layerMask;
  w.cueRadius = cue->radius;
  w.separateLayers = physics.separateLayers();
  for (std::size_t i : rack->inPlay()) {
    const Rigidbody* rb = i < rack->rigidbodies.size() ? rack->rigidbodies[i] : nullptr;
    const BodyId id = rb ? physics.bodyOf(*rb) : BodyId{};
    // A ball with no body plays no part; the cue ball without one makes no path at all.
    if (!id.valid() && i > 0) continue;
    // An index into w.balls, not the rack's: with the cue ball, 3 and 8 in play it is 2. It must
    // be taken before the push.
    if (rack->balls[i]->name() == "8") w.eight = w.balls.size();
    w.balls.push_back(id);
  }
  for (SceneObject* t : tables) {
    if (!t || !t->activeInHierarchy()) continue;
    for (Collider* c : t->getComponentsInChildren<Collider>()) {
      if (!c->isTrigger()) continue;
      if (c->object().compareTag("Pot"))
        w.pockets.push_back(physics.bodyOf(*c));
      else if (c->getComponent<speeduppots>())
        w.zones.push_back(physics.bodyOf(*c));
    }
  }
  return w;
}

void CueBallPath::hide() {
  // Forgetting the inputs makes the next wanted frame predict afresh, even for an unchanged aim.
  shown_.reset();
  drawn_.clear();
  if (line && line->enabled()) line->setEnabled(false);
}

void CueBallPath::update() {
  // Runs before the wanted() test so that a strike's power is kept while the balls roll. A new
  // press sets the cue's lastPower to 0, which is skipped here.
  if (cue && cue->lastPower() >= 1) lastPower_ = cue->lastPower();
  if (!wanted()) {
    hide();
    return;
  }
  std::optional<Inputs> in = inputs();
  if (!in) {
    hide();
    return;
  }
  if (shown_ && *shown_ == *in) return;
  ++predictions_;
  drawn_ = predictCuePath(worldNow(), in->shot, in->ring, in->length);
  drawnPower_ = in->shot.power;
  // The move empties in, so its power is read first. shown_ is set even when no line results,
  // which stops a stun shot from being predicted again every frame.
  shown_ = std::move(in);
  if (drawn_.size() < 2) {
    drawn_.clear();
    line->setEnabled(false);
    return;
  }
  std::vector<Vec3> pts;
  pts.reserve(drawn_.size());
  for (Vec2 p : drawn_) pts.push_back({p.x, p.y, cue->guideDepth()});
  line->setPositions(std::move(pts));
  line->setEnabled(true);
}

}  // namespace p8
