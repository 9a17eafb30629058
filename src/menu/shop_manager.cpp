/*
 * Keeps each cue tile's label, its isOWned and isUsed flags and the stored values in step. start
 * writes the money text, brings the tiles into the stored state and records the banner's rest
 * height. A tap then goes through shopCue, which pays if needed, moves the marker, relabels the
 * replaced tile and stores the choice. Cue numbers double as indexes into cues, so the vector's
 * order has to match them.
 */
#include "menu/shop_manager.h"

#include <SDL.h>

#include <algorithm>

#include "platform/tween.h"
#include "platform/ui_canvas.h"
#include "platform/ui_rect.h"
#include "platform/ui_text.h"
#include "platform/ui_tween.h"
#include "platform/ui_widgets.h"
#include "shell/player_prefs_extra.h"
#include "shell/sound_manager.h"
#include "shell/stored_keys.h"

namespace p8 {

void ShopManager::start() {
  if (moneyTxt) moneyTxt->setText(std::to_string(stored::score()));
  loadShopingSettings();
  if (InsCoinsTxt) startedPos = InsCoinsTxt->transform().localPosition().y;
}

int ShopManager::storedCue() const {
  const int u = stored::cue();
  if (u >= 0 && u < static_cast<int>(cues.size())) return u;
  SDL_Log("MenuScene: stored \"Cue\" %d names no cue of the shop; cue 0 is shown in use", u);
  return 0;
}

void ShopManager::putMarkerOn(const cue& e) {
  if (!SelectedCue || !e.cueObject) return;
  Transform& tile = e.cueObject->transform();
  SelectedCue->setParent(&tile, true);
  SelectedCue->setPosition(tile.position());
}

void ShopManager::showLabel(cue& e, const char* label) {
  if (e.Txt3) {
    e.Txt3->setActive(true);
    if (Text* t = e.Txt3->getComponent<Text>()) t->setText(label);
  }
  if (e.TxtContainer) e.TxtContainer->setActive(false);
  // Labelling also grants ownership: shopCue charges nothing for a tile that has been through
  // here, so pass only cues the player owns.
  e.isOWned = true;
}

void ShopManager::loadShopingSettings() {
  // storedCue falls back to 0, which is a valid index only with at least one tile.
  if (cues.empty()) return;
  const int u = storedCue();
  cue& used = cues[static_cast<std::size_t>(u)];
  putMarkerOn(used);
  showLabel(used, "Used");
  used.isUsed = true;
  SetScrollPos(u);
  ownedCues = PlayerPrefsExtra::GetList(stored::kOwnedCues);
  // A number no tile has (a store from another build, or edited) is dropped, not indexed.
  const auto unknown = std::remove_if(ownedCues.begin(), ownedCues.end(), [this](int k) {
    return k < 0 || k >= static_cast<int>(cues.size());
  });
  if (unknown != ownedCues.end()) {
    SDL_Log("MenuScene: stored \"ownedCues\" names %d cue(s) the shop does not have; dropped",
            static_cast<int>(ownedCues.end() - unknown));
    // Only the list in memory is trimmed; the store receives it with the next purchase's SetList.
    ownedCues.erase(unknown, ownedCues.end());
  }
  for (int k : ownedCues) {
    cue& e = cues[static_cast<std::size_t>(k)];
    if (e.cueNumb != u) showLabel(e, "Owned");
  }
  // Cue 0 counts as owned even when the stored list lacks it.
  if (u != 0) showLabel(cues[0], "Owned");
}

void ShopManager::shopCue(int tapped) {
  const int coins = stored::score();
  for (cue& e : cues) {
    if (e.cueNumb == tapped && !e.isUsed) {
      if (!e.isOWned && coins >= e.Price) {
        // At 120 coins and a price of 50, -50 is added; the counter then shows the stored score,
        // not a figure worked out here.
        stored::addScore(-e.Price);
        if (moneyTxt) moneyTxt->setText(std::to_string(stored::score()));
        ownedCues.push_back(e.cueNumb);
        PlayerPrefsExtra::SetList(stored::kOwnedCues, ownedCues);
      } else if (coins < e.Price && !e.isOWned) {
        SoundManager::play(Sfx::UiError, SoundSource::Effects);
        if (InsCoinsTxt) {
          CanvasGroup& banner = *InsCoinsTxt;
          const float rest = startedPos;
          tween::fade(banner, 1.f, 0.5f);
          tween::localMoveY(banner.transform(), 0.f, 0.5f)
              .setEase(Ease::OutBack)
              .then([&banner, rest] {
                tween::fade(banner, 0.f, 0.3f).setDelay(1.f);
                tween::localMoveY(banner.transform(), rest, 0.3f).setDelay(1.f);
              });
        }
        // Leaves before the marker and the stored cue are touched, so a tap without enough coins
        // keeps the cue in use.
        return;
      }
      putMarkerOn(e);
      // Read before setCue overwrites it, as it tells which tile loses "Used"; the range check
      // covers a stored number without a tile.
      const int before = stored::cue();
      if (before >= 0 && before < static_cast<int>(cues.size()) && before != tapped) {
        cue& previous = cues[static_cast<std::size_t>(before)];
        previous.isUsed = false;
        if (previous.isOWned) showLabel(previous, "Owned");
      }
      showLabel(e, "Used");
      e.isUsed = true;
      stored::setCue(tapped);
    } else if (e.isOWned) {
      // Only the cue in use reads "Used"; the one it replaced was relabelled above.
      showLabel(e, e.isUsed ? "Used" : "Owned");
    }
  }
}

void ShopManager::SetScrollPos(int cueNumb) {
  if (!shopScroll || cueNumb < 0 || cueNumb >= static_cast<int>(cues.size())) return;
  RectTransform* content = shopScroll->content();
  const SceneObject* tile = cues[static_cast<std::size_t>(cueNumb)].cueObject;
  if (!content || !tile) return;
  // The tile's position is read below, so the layout has to be current first.
  Canvas::forceUpdateCanvases();
  RectTransform& view = shopScroll->viewRect();
  const Vec3 p = tile->transform().position();
  const Vec3 local = uiWorldToLocal(view.transform()).multiplyPoint({p.x, p.y, 0});
  // A tile 300 units below the view's origin has local.y -300, which puts the content at y 300.
  content->setAnchoredPosition({view.anchoredPosition().x, -local.y});
}

}  // namespace p8
