// Fits an orthographic camera to a background sprite at start: half the visible height is the
// sprite's height over 1.53.
#pragma once

#include "platform/object.h"

namespace p8 {

class Camera;
class SpriteDrawer;

class CameraAdjustSize : public Clonable<CameraAdjustSize> {
 public:
  Camera* cam = nullptr;
  SpriteDrawer* Bg = nullptr;  // scene-set
  void start() override;
};

}  // namespace p8
