/*
 * Runs value animations frame by frame and supplies ready-made ones for transforms. The builders
 * in namespace tween wrap reads and writes of a transform in callbacks and hand them to
 * Tweens::custom, which queues a shared state on the current app and returns a handle to it.
 * Tweens::advance then counts down the delay, lets onStart capture the start value, and feeds
 * eased and raw progress to apply. Natural ends and kills both go through finish, which only marks
 * the state inactive; the sweep at the end of advance removes it from the list.
 */
#include "platform/tween.h"

#include <tweeny/easing.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/app.h"
#include "platform/services.h"

namespace p8 {

float evaluateEase(Ease e, float t) {
  // The ends skip the curve, so progress outside 0..1 is clamped and a finished tween lands
  // exactly on its end value. In between, the back and elastic curves leave 0..1, so whatever
  // consumes the result must accept overshoot.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  using namespace tweeny;
  switch (e) {
    case Ease::Linear:
      return easing::linear.run(t, 0.f, 1.f);
    case Ease::InQuad:
      return easing::quadraticIn.run(t, 0.f, 1.f);
    case Ease::OutQuad:
      return easing::quadraticOut.run(t, 0.f, 1.f);
    case Ease::InOutQuad:
      return easing::quadraticInOut.run(t, 0.f, 1.f);
    case Ease::InCubic:
      return easing::cubicIn.run(t, 0.f, 1.f);
    case Ease::OutCubic:
      return easing::cubicOut.run(t, 0.f, 1.f);
    case Ease::InOutCubic:
      return easing::cubicInOut.run(t, 0.f, 1.f);
    case Ease::InQuart:
      return easing::quarticIn.run(t, 0.f, 1.f);
    case Ease::OutQuart:
      return easing::quarticOut.run(t, 0.f, 1.f);
    case Ease::InOutQuart:
      return easing::quarticInOut.run(t, 0.f, 1.f);
    case Ease::InSine:
      return easing::sinusoidalIn.run(t, 0.f, 1.f);
    case Ease::OutSine:
      return easing::sinusoidalOut.run(t, 0.f, 1.f);
    case Ease::InOutSine:
      return easing::sinusoidalInOut.run(t, 0.f, 1.f);
    case Ease::InExpo:
      return easing::exponentialIn.run(t, 0.f, 1.f);
    case Ease::OutExpo:
      return easing::exponentialOut.run(t, 0.f, 1.f);
    case Ease::InOutExpo:
      return easing::exponentialInOut.run(t, 0.f, 1.f);
    case Ease::InCirc:
      return easing::circularIn.run(t, 0.f, 1.f);
    case Ease::OutCirc:
      return easing::circularOut.run(t, 0.f, 1.f);
    case Ease::InOutCirc:
      return easing::circularInOut.run(t, 0.f, 1.f);
    case Ease::InBack:
      return easing::backIn.run(t, 0.f, 1.f);
    case Ease::OutBack:
      return easing::backOut.run(t, 0.f, 1.f);
    case Ease::InOutBack:
      return easing::backInOut.run(t, 0.f, 1.f);
    case Ease::InElastic:
      return easing::elasticIn.run(t, 0.f, 1.f);
    case Ease::OutElastic:
      return easing::elasticOut.run(t, 0.f, 1.f);
    case Ease::InOutElastic:
      return easing::elasticInOut.run(t, 0.f, 1.f);
    case Ease::InBounce:
      return easing::bounceIn.run(t, 0.f, 1.f);
    case Ease::OutBounce:
      return easing::bounceOut.run(t, 0.f, 1.f);
    case Ease::InOutBounce:
      return easing::bounceInOut.run(t, 0.f, 1.f);
  }
  // Reached only by a value outside the enum, which then behaves as linear.
  return t;
}

// Compares only lower-case letters and digits: "Ease-InOut Quad" becomes "easeinoutquad", loses
// its prefix and matches "inoutquad".
Ease easeByName(std::string_view name) {
  std::string n;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c)))
      n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (n.rfind("ease", 0) == 0) n = n.substr(4);
  static const std::pair<const char*, Ease> names[] = {
      {"linear", Ease::Linear},
      {"inquad", Ease::InQuad},
      {"outquad", Ease::OutQuad},
      {"inoutquad", Ease::InOutQuad},
      {"incubic", Ease::InCubic},
      {"outcubic", Ease::OutCubic},
      {"inoutcubic", Ease::InOutCubic},
      {"inquart", Ease::InQuart},
      {"outquart", Ease::OutQuart},
      {"inoutquart", Ease::InOutQuart},
      {"insine", Ease::InSine},
      {"outsine", Ease::OutSine},
      {"inoutsine", Ease::InOutSine},
      {"inexpo", Ease::InExpo},
      {"outexpo", Ease::OutExpo},
      {"inoutexpo", Ease::InOutExpo},
      {"incirc", Ease::InCirc},
      {"outcirc", Ease::OutCirc},
      {"inoutcirc", Ease::InOutCirc},
      {"inback", Ease::InBack},
      {"outback", Ease::OutBack},
      {"inoutback", Ease::InOutBack},
      {"inelastic", Ease::InElastic},
      {"outelastic", Ease::OutElastic},
      {"inoutelastic", Ease::InOutElastic},
      {"inbounce", Ease::InBounce},
      {"outbounce", Ease::OutBounce},
      {"inoutbounce", Ease::InOutBounce},
  };
  for (auto& [k, v] : names)
    if (n == k) return v;
  return Ease::OutQuad;
}

// ---------------------------------------------------------------- handle
Tween& Tween::setEase(Ease e) {
  if (s_) s_->ease = e;
  return *this;
}
Tween& Tween::setDelay(float d) {
  // The delay is read only while the tween is still waiting, so setting it after the start changes
  // nothing.
  if (s_) s_->delay = std::max(0.f, d);
  return *this;
}
Tween& Tween::setLoops(int count, Loop type) {
  if (s_) {
    // Zero has to become 1 because advance ends a tween by loop count only when the count is
    // positive; a stored 0 would run forever.
    s_->loops = count == 0 ? 1 : count;
    s_->loopType = type;
  }
  return *this;
}
Tween& Tween::then(std::function<void()> f) {
  // There is one callback slot, so a second call replaces the first callback.
  if (s_) s_->onComplete = std::move(f);
  return *this;
}
Tween& Tween::setUnscaled(bool on) {
  if (s_) s_->unscaled = on;
  return *this;
}
Tween& Tween::setId(const void* id) {
  // Replaces the id given at creation. The transform tweens use the transform's address there, and
  // killAll no longer finds one whose id was changed.
  if (s_) s_->id = id;
  return *this;
}
bool Tween::isActive() const { return s_ && s_->active; }
bool Tween::isPlaying() const { return isActive() && s_->elapsed >= 0; }
// The internal -1 of a waiting tween reads as 0 here. The count runs on across loops instead of
// restarting with each one.
float Tween::elapsed() const { return s_ ? std::max(0.f, s_->elapsed) : 0.f; }

namespace {
bool targetGone(const TweenState& s) { return s.life && !s.life->alive; }

// Ends a tween at most once. The active flag drops before any callback runs, so a callback that
// kills the same tween again returns at once. A target that is gone gets neither the end value nor
// the completion call, even when complete is true.
void finish(TweenState& s, bool complete) {
  if (!s.active) return;
  s.active = false;
  if (!complete || targetGone(s)) return;
  // Completing a tween still in its delay must capture the start value first, since apply may
  // interpolate from it.
  if (!s.started) {
    s.started = true;
    if (s.onStart) s.onStart();
  }
  // An even number of yoyo loops ends back at the start: 2 loops go 0 to 1 to 0, 3 loops end at 1.
  // An endless yoyo (negative count) completes at 1.
  const bool backAtStart = s.loopType == Loop::Yoyo && s.loops > 0 && s.loops % 2 == 0;
  const float raw = backAtStart ? 0.f : 1.f;
  if (s.apply) s.apply(raw, raw);
  if (s.onComplete) {
    // Moved to a local first, so the running callback stays alive even if it sets a new one
    // through its own handle.
    auto cb = std::move(s.onComplete);
    s.onComplete = nullptr;
    cb();
  }
}
}  // namespace

void Tween::kill(bool complete) {
  if (s_) finish(*s_, complete);
}

// ---------------------------------------------------------------- list
Tween Tweens::custom(std::shared_ptr<Life> life, const void* id, float duration,
                     std::function<void()> onStart, std::function<void(float, float)> apply) {
  // The list and the handle share this state, so the tween keeps running when the caller drops the
  // handle. Nothing is read from the target until the first advance past the delay.
  auto s = std::make_shared<TweenState>();
  s->life = std::move(life);
  s->id = id;
  s->duration = std::max(0.f, duration);
  s->onStart = std::move(onStart);
  s->apply = std::move(apply);
  App::current().tweens().add(s);
  return Tween(s);
}

int Tweens::kill(const void* id, bool complete) {
  return App::current().tweens().killId(id, complete);
}

int Tweens::killId(const void* id, bool complete) {
  int n = 0;
  // Copy first: a completion callback may start new tweens.
  auto snapshot = list_;
  // The active test is made again at each step, because an earlier completion callback may have
  // killed a later entry. Tweens which callbacks start under the same id are not in the snapshot
  // and survive.
  for (auto& s : snapshot)
    if (s->active && s->id == id) {
      finish(*s, complete);
      ++n;
    }
  return n;
}

void Tweens::advance(float gameDt, float realDt) {
  const std::size_t n = list_.size();  // tweens started in callbacks begin next frame
  for (std::size_t i = 0; i < n; ++i) {
    // Holds its own reference, since a callback that adds a tween can reallocate the list.
    std::shared_ptr<TweenState> s = list_[i];
    if (!s->active) continue;
    if (targetGone(*s)) {
      s->active = false;
      continue;
    }
    const float dt = s->unscaled ? realDt : gameDt;
    if (s->elapsed < 0) {
      s->waited += dt;
      if (s->waited + 1e-7f < s->delay) continue;
      // Time beyond the delay counts toward the animation: with a 0.10 s delay and 0.04 s frames,
      // the third frame has waited 0.12 s and starts at 0.02 s.
      s->elapsed = s->waited - s->delay;
    } else {
      s->elapsed += dt;
    }
    if (!s->started) {
      s->started = true;
      if (s->onStart) s->onStart();
      // onStart may itself have destroyed the target or killed this tween.
      if (targetGone(*s) || !s->active) continue;
    }
    const float d = s->duration;
    // A zero duration finishes here before the divisions below. The small tolerance stops rounding
    // in the summed frame times from costing an extra frame.
    if (d <= 0 || (s->loops > 0 && s->elapsed + 1e-6f >= d * static_cast<float>(s->loops))) {
      finish(*s, true);
      continue;
    }
    // With a 0.5 s duration and 0.7 s elapsed, loop is 1 and raw is 0.4; a yoyo runs that odd loop
    // backwards, giving 0.6.
    const float loop = std::floor(s->elapsed / d);
    float raw = (s->elapsed - loop * d) / d;
    if (s->loopType == Loop::Yoyo && static_cast<long>(loop) % 2 == 1) raw = 1 - raw;
    s->apply(evaluateEase(s->ease, raw), raw);
  }
  // Removal waits until the loop is done so that its indices stay valid.
  std::erase_if(list_, [](const std::shared_ptr<TweenState>& s) { return !s->active; });
}

// ---------------------------------------------------------------- transform tweens
namespace tween {
namespace {
std::shared_ptr<Life> lifeOf(Transform& t) { return t.object().life(); }

// One coordinate (0 x, 1 y, 2 z) of the world or the local position.
Tween axis(Transform& t, int i, bool world, float end, float duration) {
  // The raw pointer is captured by the callbacks; the life token guards it, because advance and
  // finish test the token before calling apply.
  Transform* p = &t;
  auto get = [p, world] { return world ? p->position() : p->localPosition(); };
  return Tweens::to<float>(
      lifeOf(t), &t, [get, i] { return get()[i]; },
      [p, get, i, world](float v) {
        // Reads the whole vector again on each write and changes one coordinate, so an x and a y
        // tween can run on the same transform together.
        Vec3 pos = get();
        pos[i] = v;
        if (world)
          p->setPosition(pos);
        else
          p->setLocalPosition(pos);
      },
      end, duration);
}
}  // namespace

Tween moveTo(Transform& t, Vec3 end, float d) {
  return Tweens::property(lifeOf(t), &t, &t, &Transform::position, &Transform::setPosition, end, d);
}
Tween moveX(Transform& t, float x, float d) { return axis(t, 0, true, x, d); }
Tween moveY(Transform& t, float y, float d) { return axis(t, 1, true, y, d); }
Tween localMoveTo(Transform& t, Vec3 end, float d) {
  return Tweens::property(lifeOf(t), &t, &t, &Transform::localPosition,
                          &Transform::setLocalPosition, end, d);
}
Tween localMoveX(Transform& t, float x, float d) { return axis(t, 0, false, x, d); }
Tween localMoveY(Transform& t, float y, float d) { return axis(t, 1, false, y, d); }
Tween scaleTo(Transform& t, Vec3 s, float d) {
  return Tweens::property(lifeOf(t), &t, &t, &Transform::localScale, &Transform::setLocalScale, s,
                          d);
}
Tween scaleTo(Transform& t, float s, float d) { return scaleTo(t, Vec3{s, s, s}, d); }

Tween rotateTo(Transform& t, Vec3 e, float d) {
  Transform* p = &t;
  // The end rotation is fixed at the call, while the start is read when the tween begins.
  Quat end = Quat::euler(e.x, e.y, e.z);
  return Tweens::to<Quat>(
      lifeOf(t), &t, [p] { return p->rotation(); }, [p](Quat q) { p->setRotation(q); }, end, d);
}

// Scales the angles before building the quaternion, which is what keeps whole turns: 720 degrees
// at progress 0.25 is a half turn, whereas interpolating between the two end rotations would see
// no turn at all.
Tween rotateBy(Transform& t, Vec3 e, float d) {
  Transform* p = &t;
  auto from = std::make_shared<Quat>();
  return Tweens::custom(
      lifeOf(t), &t, d, [p, from] { *from = p->localRotation(); },
      [p, from, e](float k, float) {
        p->setLocalRotation(*from * Quat::euler(e.x * k, e.y * k, e.z * k));
      });
}

namespace {
// Random offsets, one per shake, each turned from the last by up to `randomness` degrees.
std::vector<Vec3> shakePoints(float duration, Vec3 strength, int vibrato, float randomness,
                              bool fadeOut) {
  // At least one offset is made; 10 per second over 0.5 s gives 5, plus the closing zero below.
  const int n = std::max(1, static_cast<int>(std::round(static_cast<float>(vibrato) * duration)));
  std::vector<Vec3> pts;
  float angle = Random::range(0.f, 360.f);
  for (int i = 0; i < n; ++i) {
    // For 5 offsets the strength falls 1, 0.8, 0.6, 0.4, 0.2.
    const float fade = fadeOut ? 1.f - static_cast<float>(i) / static_cast<float>(n) : 1.f;
    // Half a turn plus or minus the randomness, so each offset swings to roughly the opposite side
    // of the last.
    angle += 180.f + Random::range(-randomness, randomness);
    const float a = angle * kDeg2Rad;
    pts.push_back({std::cos(a) * strength.x * fade, std::sin(a) * strength.y * fade,
                   Random::range(-1.f, 1.f) * strength.z * fade});
  }
  pts.push_back({});  // ends where it began
  return pts;
}

// Position along origin -> pts[0] -> pts[1] -> ... -> pts.back() (the origin again).
Vec3 along(const std::vector<Vec3>& pts, float raw) {
  // Each leg takes equal time. With 6 points, raw 0.25 gives f = 1.5, halfway from pts[0] to
  // pts[1]. The clamp below keeps raw = 1 on the last leg.
  const float f = raw * static_cast<float>(pts.size());
  const std::size_t i = std::min(pts.size() - 1, static_cast<std::size_t>(f));
  const Vec3 from = i == 0 ? Vec3{} : pts[i - 1];
  return Vec3::lerp(from, pts[i], f - static_cast<float>(i));
}

// A shake adds its offset to whatever the value is: another tween (a grow running at the
// same time) may write the value each frame, and the shake rides on top of it instead of
// pulling it back to where the shake began.
Tween shake(Transform& t, float duration, Vec3 strength, int vibrato, float randomness,
            bool fadeOut, bool scale) {
  Transform* p = &t;
  struct Applied {
    Vec3 base;     // the value without the shake
    Vec3 written;  // the value this shake last wrote
  };
  // Shared by the two callbacks, so the base and last written value persist between frames.
  auto last = std::make_shared<Applied>();
  auto pts = std::make_shared<std::vector<Vec3>>(
      shakePoints(duration, strength, vibrato, randomness, fadeOut));
  auto read = [p, scale] { return scale ? p->localScale() : p->localPosition(); };
  Tween tw = Tweens::custom(
      lifeOf(t), &t, duration, [last, read] { last->base = last->written = read(); },
      [p, last, pts, scale, read](float, float raw) {
        // Changed since our last write: someone else set the value, and it is the new base.
        if (const Vec3 now = read(); !(now == last->written)) last->base = now;
        // If the base is 1, the shake wrote 1.2 and another tween then sets 1.5, the base becomes
        // 1.5 and the offset is added to that. This relies on an untouched value reading back
        // equal to what was written.
        last->written = last->base + (raw >= 1.f ? Vec3{} : along(*pts, raw));
        if (scale)
          p->setLocalScale(last->written);
        else
          p->setLocalPosition(last->written);
      });
  // The shake uses only raw progress, so choosing another easing on the returned handle does not
  // alter it.
  tw.setEase(Ease::Linear);
  return tw;
}
}  // namespace

Tween shakePosition(Transform& t, float d, Vec3 s, int v, float r, bool f) {
  return shake(t, d, s, v, r, f, false);
}
Tween shakeScale(Transform& t, float d, Vec3 s, int v, float r, bool f) {
  return shake(t, d, s, v, r, f, true);
}

Tween jump(Transform& t, Vec3 end, float height, int jumps, float d) {
  Transform* p = &t;
  auto from = std::make_shared<Vec3>();
  // With no hops the height term would stay zero and the move would be flat.
  jumps = std::max(1, jumps);
  Tween tw = Tweens::custom(
      lifeOf(t), &t, d, [p, from] { *from = p->position(); },
      [p, from, end, height, jumps](float e, float raw) {
        Vec3 pos = Vec3::lerp(*from, end, e);
        // Hops follow raw progress and travel follows eased progress, so another easing leaves the
        // hop timing even. With 3 jumps, raw 0.5 gives 1.5, then 0.5 after the floor, where 4 *
        // 0.5 * 0.5 = 1 puts the hop at full height.
        float f = raw * static_cast<float>(jumps);
        f -= std::floor(f);
        if (raw >= 1.f) f = 0;
        pos.y += height * 4.f * f * (1.f - f);
        p->setPosition(pos);
      });
  tw.setEase(Ease::Linear);
  return tw;
}

Tween value(std::shared_ptr<Life> life, float from, float to, float d,
            std::function<void(float)> set) {
  // The start is given by the caller, so there is nothing to capture and onStart is empty. The
  // null id is shared by these tweens, so stop a single one through its handle.
  return Tweens::custom(std::move(life), nullptr, d, nullptr,
                        [from, to, set](float e, float) { set(from + (to - from) * e); });
}

int killAll(Transform& t, bool complete) { return Tweens::kill(&t, complete); }
}  // namespace tween

}  // namespace p8
