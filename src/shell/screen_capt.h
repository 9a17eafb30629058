// ScreenCapt: the O key saves a screenshot "ScreenShot<n>.png" (n drawn from 0..999) in the
// platform's screenshot folder. Lives for the whole run once created.
#pragma once

#include <string>

#include "platform/object.h"

namespace p8 {

class ScreenCapt : public Component {
 public:
  void start() override;
  void update() override;

  // "ScreenShot" + n + ".png", no separator, no leading zeros.
  static std::string fileName(int n);
  // The pictures folder (XDG_PICTURES_DIR, the user-dirs file, or ~/Pictures when it
  // exists), else the folder of the store, else the working folder.
  static std::string folder();
  // The path of the last screenshot asked for (empty before the first).
  const std::string& lastPath() const { return lastPath_; }

 private:
  std::string lastPath_;
};

}  // namespace p8
