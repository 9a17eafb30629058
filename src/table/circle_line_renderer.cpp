/*
 * Builds a closed ring of points once at start, sized from the cue ball's collider radius, and
 * hands it to the line drawer.
 */
#include "table/circle_line_renderer.h"

#include <cmath>

#include "platform/line.h"
#include "platform/physics.h"

namespace p8 {

std::vector<Vec3> CircleLineRenderer::ringPoints(int segments, float xradius, float yradius) {
  std::vector<Vec3> pts;
  if (segments < 1) return pts;
  float angle = 20.f;
  // Runs segments + 1 times to close the ring: 20 segments step 18 degrees, from 20 to 380, where
  // the last point meets the first.
  for (int i = 0; i <= segments; ++i) {
    const float a = angle * kDeg2Rad;
    pts.push_back({std::sin(a) * xradius, std::cos(a) * yradius, 0});
    angle += 360.f / static_cast<float>(segments);
  }
  return pts;
}

void CircleLineRenderer::start() {
  lineRenderer = getComponent<LineDrawer>();
  if (!lineRenderer) return;
  lineRenderer->setPositionCount(segments + 1);
  lineRenderer->setUseWorldSpace(false);
  xradius = yradius = 0.95f * (cueBall ? cueBall->radius() : 0.f);
  CreatePoints();
}

void CircleLineRenderer::CreatePoints() {
  if (lineRenderer) lineRenderer->setPositions(ringPoints(segments, xradius, yradius));
}

}  // namespace p8
