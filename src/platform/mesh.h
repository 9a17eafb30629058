// The mesh drawer: a textured sphere (the balls) or a flat quad (background planes,
// markers) drawn with its material.
//
// Sphere: diameter 1 in local units (scale the transform to the ball's size). The material's
// "_MainTex" is an equirectangular map: u runs east with longitude from -180 degrees at
// u = 0, v from the north pole (v = 0) to the south pole, and the map point (lon, lat) lies
// in the local direction (cos lat cos lon, cos lat sin lon, sin lat). The texture turns with
// the object's rotation, so the print rolls with the ball. The texture offset moves the map
// east (x) and south (y). With the Lit shader the sphere gets a key light, a darker rim and
// a specular highlight that stays put while the ball turns.
//
// Quad: 1 x 1 in the local x-y plane, centred; the texture repeats with offset and scale.
#pragma once

#include "platform/render.h"

namespace p8 {

enum class MeshShape { Sphere, Quad };

// The scene's light for lit meshes (one directional light).
struct SceneLight {
  // Direction towards the light in world space (from the viewer's upper left, in front).
  static Vec3 direction();
  static void setDirection(Vec3 towardsLight);
  static float ambient();  // 0..1
  static void setAmbient(float a);
};

class MeshDrawer : public Clonable<MeshDrawer, Drawer> {
 public:
  MeshDrawer() = default;
  explicit MeshDrawer(MeshShape shape, MaterialRef m = nullptr) : shape_(shape) {
    material_ = std::move(m);
  }

  MeshShape shape() const { return shape_; }
  void setShape(MeshShape s) { shape_ = s; }
  // Sphere tessellation: the most rings from pole to pole (segments around are twice as
  // many); small balls on the screen use fewer.
  int rings() const { return rings_; }
  void setRings(int r) { rings_ = r < 4 ? 4 : (r > 64 ? 64 : r); }

  Bounds bounds() const override;
  void draw(DrawContext& dc) override;

 private:
  void drawSphere(DrawContext& dc, Camera& cam);
  void drawQuad(DrawContext& dc, Camera& cam);
  MeshShape shape_ = MeshShape::Sphere;
  int rings_ = 14;
  std::vector<Vertex> verts_;
  std::vector<int> idx_;
  std::vector<Vec3> normals_;
};

}  // namespace p8
