/*
 * Keeps a list of enabled cameras, from which main() picks one, and converts points between
 * screen, view and world space. Both directions scale by the same view height and width, so they
 * undo each other apart from rounding.
 */
#include "platform/camera.h"

#include <algorithm>
#include <vector>

#include "platform/tween.h"

namespace p8 {

namespace {
// Cameras that are active and enabled, in the order they became so.
std::vector<Camera*>& liveCameras() {
  static std::vector<Camera*> cams;
  return cams;
}
}  // namespace

void Camera::onEnable() {
  auto& c = liveCameras();
  if (std::find(c.begin(), c.end(), this) == c.end()) c.push_back(this);
}

void Camera::onDisable() {
  auto& c = liveCameras();
  // Does nothing when the camera is absent, so onDestroy() may follow onDisable().
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

void Camera::onDestroy() { onDisable(); }

Camera* Camera::main() {
  auto& c = liveCameras();
  for (Camera* cam : c)
    if (cam->object().compareTag("MainCamera")) return cam;
  return c.empty() ? nullptr : c.front();
}

Vec3 Camera::forward() const { return transform().rotation().rotate({0, 0, 1}); }

Vec3 Camera::worldToView(Vec3 world) const {
  const Transform& t = transform();
  // The conjugate undoes a unit rotation; the position must come off first.
  return t.rotation().conjugate().rotate(world - t.position());
}

Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
  const float h = 2.f * orthographicSize_;
  const float w = h * aspect();
  // With orthographicSize_ 5, h is 10, so a point three quarters along kDesignHeight gives view y
  // 2.5. Depth stays unscaled.
  const Vec3 view{(screen.x / float(kDesignWidth) - 0.5f) * w,
                  (screen.y / float(kDesignHeight) - 0.5f) * h, screen.z};
  const Transform& t = transform();
  return t.position() + t.rotation().rotate(view);
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
  const Vec3 v = worldToView(world);
  const float h = 2.f * orthographicSize_;
  const float w = h * aspect();
  // setOrthographicSize() keeps the size at least 1e-4, so neither divisor reaches zero.
  return {(v.x / w + 0.5f) * float(kDesignWidth), (v.y / h + 0.5f) * float(kDesignHeight), v.z};
}

Ray Camera::screenPointToRay(Vec2 screen) const {
  return Ray{screenToWorldPoint({screen.x, screen.y, near_}), forward()};
}

Tween Camera::shake(float duration, Vec3 strength, int vibrato, float randomness) {
  return tween::shakePosition(transform(), duration, strength, vibrato, randomness, true);
}

}  // namespace p8
