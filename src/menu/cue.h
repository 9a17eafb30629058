// One tile of the cue shop: the cue's number and price, its price display and its label, and
// whether the cue is owned and in use (rebuilt from the store when the shop starts).
#pragma once

namespace p8 {

class SceneObject;
class Text;

struct cue {
  cue() = default;
  cue(SceneObject* cueObject, int cueNumb, SceneObject* TxtContainer, SceneObject* Txt3, int Price,
      bool isUsed, bool isOWned)
      : cueObject(cueObject),
        cueNumb(cueNumb),
        TxtContainer(TxtContainer),
        Txt3(Txt3),
        Price(Price),
        isUsed(isUsed),
        isOWned(isOWned) {}

  SceneObject* cueObject = nullptr;     // the tile: carries the marker, aims the scroll
  int cueNumb = 0;                      // entry k of the shop's list has number k
  SceneObject* TxtContainer = nullptr;  // the price, shown while the cue is for sale
  SceneObject* Txt3 = nullptr;          // the label "Owned" or "Used" (a text on it)
  int Price = 0;                        // in coins
  bool isUsed = false;
  bool isOWned = false;
  Text* priceTxt = nullptr;  // set in the scene; no operation writes it
};

}  // namespace p8
