// Colours its own sprite with the main camera's background colour, so it blends into it.
#pragma once

#include "platform/object.h"

namespace p8 {

class CueHideSetColor : public Component {
 public:
  void start() override;
};

}  // namespace p8
