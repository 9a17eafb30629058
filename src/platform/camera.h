// The camera: an orthographic view along its forward axis (+z for an unrotated camera), so
// the table in the x-y plane is seen from the front with +y up on the screen and smaller z
// nearer. Maps between screen points (see render.h) and world points.
#pragma once

#include "platform/math.h"
#include "platform/object.h"
#include "platform/render.h"

namespace p8 {

// A half-line in world space.
struct Ray {
  Vec3 origin;
  Vec3 direction;  // unit length
  Vec3 getPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Clonable<Camera> {
 public:
  // The camera tagged "MainCamera" that is active and enabled, else the first active one.
  static Camera* main();

  // Half the visible height in world units.
  float orthographicSize() const { return orthographicSize_; }
  void setOrthographicSize(float s) { orthographicSize_ = s > 1e-4f ? s : 1e-4f; }
  // Width over height of the view: the design frame's (16:9).
  float aspect() const { return float(kDesignWidth) / float(kDesignHeight); }
  // Depth range drawn, measured from the camera along its forward axis.
  float nearClipPlane() const { return near_; }
  void setNearClipPlane(float d) { near_ = d; }
  float farClipPlane() const { return far_; }
  void setFarClipPlane(float d) { far_ = d; }
  // Vertical field of view in degrees. The view is orthographic; the angle is kept for game
  // code that sizes things from it.
  float fieldOfView() const { return fov_; }
  void setFieldOfView(float deg) { fov_ = deg; }
  Color backgroundColor() const { return background_; }
  void setBackgroundColor(Color c) { background_ = c; }

  // Screen point (x, y in screen points; z = distance in front of the camera) to world.
  Vec3 screenToWorldPoint(Vec3 screen) const;
  // World point to screen point; z of the result is the distance in front of the camera.
  Vec3 worldToScreenPoint(Vec3 world) const;
  // The ray from the near plane through a screen point, along the view direction.
  Ray screenPointToRay(Vec2 screen) const;
  // World point to view space: x right, y up, z forward (depth), camera at the origin.
  Vec3 worldToView(Vec3 world) const;
  // View direction in world space (unit).
  Vec3 forward() const;
  // Screen points per world unit.
  float pixelsPerUnit() const { return float(kDesignHeight) / (2.f * orthographicSize_); }

  // Shakes the camera's position (tween::shakePosition on its transform).
  Tween shake(float duration, Vec3 strength, int vibrato = 10, float randomness = 90.f);

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  float orthographicSize_ = 5.f;
  float near_ = 0.3f;
  float far_ = 1000.f;
  float fov_ = 60.f;
  Color background_{0.09f, 0.11f, 0.16f, 1};
};

}  // namespace p8
