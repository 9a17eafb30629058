// The ring of the guide's contact marker: a closed line of `segments` pieces, 0.95 of the cue
// ball's collider radius, drawn in the marker's own space (so the marker's scale sizes it).
#pragma once

#include <vector>

#include "platform/object.h"

namespace p8 {

class LineDrawer;
class SphereCollider;

class CircleLineRenderer : public Clonable<CircleLineRenderer> {
 public:
  int segments = 20;
  float xradius = 0;
  float yradius = 0;
  LineDrawer* lineRenderer = nullptr;
  const SphereCollider* cueBall = nullptr;  // scene-set: sizes the ring

  // The ring's points: segments + 1 of them from 20 degrees round, the last on the first.
  static std::vector<Vec3> ringPoints(int segments, float xradius, float yradius);

  void start() override;

 private:
  void CreatePoints();
};

}  // namespace p8
