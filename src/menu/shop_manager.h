// The cue shop page: buys a cue when the coins suffice and puts it in use, puts an owned cue in
// use, or plays a sound and drops in a banner when the coins fall short. The cue in use is
// stored under "Cue" (the game scene draws it), the bought ones under "ownedCues".
#pragma once

#include <cstdint>
#include <vector>

#include "menu/cue.h"
#include "platform/object.h"

namespace p8 {

class CanvasGroup;
class ScrollRect;
class Text;

class ShopManager : public Component {
 public:
  std::vector<cue> cues;  // the tiles, in cue-number order
  std::vector<SceneObject*> cueObjs;
  Transform* SelectedCue = nullptr;  // the selection marker
  ScrollRect* shopScroll = nullptr;  // the vertical list of tiles
  std::vector<std::int32_t> ownedCues;
  Text* moneyTxt = nullptr;
  float startedPos = 0;                // rest local y of the banner
  CanvasGroup* InsCoinsTxt = nullptr;  // the insufficient-coins banner
  bool isEn = false;

  // A tile was tapped.
  void shopCue(int cue);
  // Brings the tiles into the stored state.
  void loadShopingSettings();
  // Lines the tile of cueNumb up with the viewport's origin, at once.
  void SetScrollPos(int cueNumb);
  void Done() {}

  void start() override;

 private:
  // The stored cue in use, or 0 (logged) when it names no tile.
  int storedCue() const;
  void putMarkerOn(const cue& e);
  void showLabel(cue& e, const char* label);
};

}  // namespace p8
