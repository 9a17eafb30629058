// The state of the menu scene as a value: the page shown, the page Back returns to, the wipe
// over a page change, the figure on the coin counter and the level map's state. The menu
// controller is the only one that changes it; its pages, its counter, its map, the back key and
// the state dump read it. It names no scene object.
#pragma once

#include <cstdint>

namespace p8 {

// The menu's pages; one of them is shown after every page switch.
enum class MenuPage { None, Main, Map, Settings, Shop };

struct MapState {
  int reachedLevel = 0;  // the stored reached level as the map shows it (clamped to its entries)
  int lastLevel = 0;     // the highest open entry
  // The entry the flag was put on: the jump's start until it lands. The flag itself may be
  // gone; MenuManager::flagLevel answers for the flag standing.
  int flagLevel = 0;
  bool isSetup = false;       // built since the scene opened
  bool levelClicked = false;  // cleared by every build
};

struct MenuState {
  // The scene opens on the main page. Play shows the map under the main page a second before
  // the main page goes: until then the main page is the one shown.
  MenuPage page = MenuPage::Main;
  // Where Back from the settings or the shop returns: the main page or the map.
  MenuPage backPage = MenuPage::Main;
  // A wipe has not yet reached its last step (the cover still has to open).
  bool wipeRunning = false;
  // A wipe closes over the screen or hides it: from a page button's press until the cover
  // starts to open again (the page it leads to has been switched by then).
  bool wipeCovering = false;
  std::uint64_t wipeRun = 0;  // the wipe whose steps run; older ones stop at their next step
  int coinsShown = 0;         // the coin counter's figure
  MapState map;
};

}  // namespace p8
