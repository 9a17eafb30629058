// The sound of a flying star: when an object carrying it is created it plays its own audio
// source once at the stored effects volume.
#pragma once

#include "platform/object.h"

namespace p8 {

class AudioSource;

class StarController : public Clonable<StarController> {
 public:
  AudioSource* As = nullptr;
  void start() override;
};

}  // namespace p8
