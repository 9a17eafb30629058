#include "menu/menu_manager.h"

#include <SDL.h>

#include <algorithm>
#include <iterator>
#include <memory>

#include "menu/play_window.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/draw_tween.h"
#include "platform/name_table.h"
#include "platform/scenes.h"
#include "platform/services.h"
#include "platform/store.h"
#include "platform/tween.h"
#include "platform/ui_canvas.h"
#include "platform/ui_graphic.h"
#include "platform/ui_text.h"
#include "platform/ui_tween.h"
#include "platform/ui_widgets.h"
#include "play/game_controller.h"
#include "play/global_variable.h"
#include "play/notfication_manager.h"
#include "shell/sound_manager.h"
#include "shell/stored_keys.h"
#include "shell/ui_extensions.h"

namespace p8 {
namespace {

using tween::kHidden;
using tween::kShown;
constexpr const char* kShine = "_ShineLocation";

// Accepts null, so callers can pass optional scene references such as starContainer or cashedPage
// unchecked.
void setActive(SceneObject* o, bool on) {
  if (o) o->setActive(on);
}

void loadGameScene() { SceneManager::loadScene("GameScene"); }

}  // namespace

MenuManager* MenuManager::instance = nullptr;

MenuManager::~MenuManager() {
  // Cleared only while it still points here, so that destroying an older menu cannot unset a newer
  // one's pointer. onDestroy() does the same for an object destroyed through the engine.
  if (instance == this) instance = nullptr;
}

void MenuManager::onDestroy() {
  if (instance == this) instance = nullptr;
}

// ------------------------------------------------------------------------------ start

void MenuManager::start() { startRoutine(*this, Start()); }

Routine MenuManager::Start() {
  if (cam) {
    const Vec3 w = cam->screenToWorldPoint(
        {static_cast<float>(kDesignWidth / 2), static_cast<float>(kDesignHeight / 2), 0.f});
    pos = {w.x, w.y};
  }
  co_await endOfFrame();
  SoundManager::music(true);
  if (Electricity) Electricity->setVolume(stored::soundVolume() / 3.f);
  showCoins(stored::score());
  if (GlobalVariable::gameIsWin) {
    // Back from a won level: straight to the map, counting up from the coins before it.
    state_.wipeRunning = true;
    fadeIn();
    WaitExtantion::Wait(*this, 1.f, [this] {
      if (fade) tween::fade(*fade, 0.f, 3.f);
      setMap();
    });
    setActive(Menu, false);
    setActive(mapPanel, true);
    state_.page = MenuPage::Map;
    state_.backPage = MenuPage::Main;
    showCoins(stored::countUpFrom());
  } else {
    openingAnimation();
  }
}

void MenuManager::openingAnimation() {
  if (fade) tween::fade(*fade, 0.f, 3.f);
  // Parks the shine at 1, the value from which the sweep further down runs to 0 and back.
  for (Image* img : btnMat)
    if (img) img->material().setFloat(kShine, 1.f);
  // The chained callbacks use all three logo parts without testing them again, so one missing part
  // ends the animation here, before the play and bottom buttons are scaled up.
  if (menuLogo.size() < 3 || !menuLogo[0] || !menuLogo[1] || !menuLogo[2]) return;
  // Each step starts when the one before it ends, so the bottom buttons begin to grow after 1 +
  // 1.5 + 1.5 + 1 = 5 s.
  tween::moveX(*menuLogo[0], pos.x, 1.f).then([this] {
    tween::moveX(*menuLogo[1], pos.x + 1.f, 1.5f).setEase(Ease::InOutBack).then([this] {
      tween::moveX(*menuLogo[2], pos.x - 3.f, 1.5f).setEase(Ease::InOutBack).then([this] {
        tween::shakePosition(*menuLogo[1], 2700.f, Vec3{3, 3, 3}, 10, 90.f, true)
            .setLoops(-1, Loop::Yoyo);
        if (!playBtn) return;
        tween::scaleTo(*playBtn, 1.f, 1.f).setEase(Ease::InOutBack).then([this] {
          // Seconds per sweep for the first two images; the different lengths keep them out of
          // step. Further images keep the parked value.
          const float sweep[2] = {2.f, 3.f};
          for (std::size_t i = 0; i < std::min<std::size_t>(2, btnMat.size()); ++i)
            if (btnMat[i])
              tween::materialFloat(btnMat[i]->material(), kShine, 0.f, sweep[i])
                  .setLoops(-1, Loop::Yoyo);
          for (Transform* b : bottomBtn)
            if (b) tween::scaleTo(*b, kShown, 0.5f).setEase(Ease::OutSine);
        });
      });
    });
  });
}

// ------------------------------------------------------------------------------ wipe

void MenuManager::fadeIn() {
  // One wipe at a time. A wipe started while another runs (a second button pressed before the
  // first wipe ended) takes over from where the cover and the ball stand, and the steps left
  // of the older one are dropped: run side by side, the older one would open the cover while
  // the newer one's ball still grows, over the page.
  const std::uint64_t run = ++state_.wipeRun;
  state_.wipeCovering = true;
  stopWipeTweens();
  auto current = [this, run] { return run == state_.wipeRun; };
  WaitExtantion::Wait(*this, 0.1f, [this, current] {
    if (!current()) return;
    for (Image* img : fadeInObj)
      if (img) tween::fillAmount(*img, 0.5f, 1.5f);
    WaitExtantion::Wait(*this, 0.5f, [this, current] {
      if (!current()) return;
      auto open = [this, current] {
        WaitExtantion::Wait(*this, 0.3f, [this, current] {
          if (!current()) return;
          for (Image* img : fadeInObj)
            if (img) tween::fillAmount(*img, 0.f, 1.5f);
          state_.wipeRunning = false;
          state_.wipeCovering = false;
        });
      };
      if (!Ball) {
        open();
        return;
      }
      tween::fade(*Ball, 1.f, 0.3f);
      tween::scaleTo(Ball->transform(), Vec3{3, 3, 0}, 1.f).then([this, open] {
        tween::scaleTo(Ball->transform(), kHidden, 1.f).then(open);
      });
    });
  });
}

void MenuManager::stopWipeTweens() {
  // Stopped where they stand, without their chained steps.
  for (Image* img : fadeInObj)
    if (img) Tweens::kill(img);
  if (!Ball) return;
  // The ball's fade runs on the graphic and its scaling on the transform, so each has to be
  // stopped separately.
  Tweens::kill(static_cast<const Graphic*>(Ball));
  tween::killAll(Ball->transform());
}

// ------------------------------------------------------------------------------ buttons

SceneObject* MenuManager::pageObject(MenuPage page) const {
  switch (page) {
    case MenuPage::Main:
      return menuPanel;
    case MenuPage::Map:
      return mapPanel;
    case MenuPage::Settings:
      return settingPanel;
    case MenuPage::Shop:
      return shopPanel;
    case MenuPage::None:
      break;
  }
  return nullptr;
}

void MenuManager::showOnly(MenuPage page) {
  state_.page = page;
  for (MenuPage p : {MenuPage::Main, MenuPage::Map, MenuPage::Settings, MenuPage::Shop})
    if (p != page) setActive(pageObject(p), false);
  // The main page's panel shows only under its root, which a won level's entry switched off.
  if (page == MenuPage::Main) setActive(Menu, true);
  setActive(pageObject(page), true);
}

void MenuManager::leaveForPage(MenuPage page) {
  // Only the main page and the map are pages to come back to: a second page button pressed
  // during the wipe of the first keeps the page from before both.
  if (state_.page == MenuPage::Main || state_.page == MenuPage::Map) state_.backPage = state_.page;
  showOnly(page);
}

void MenuManager::showCoins(int coins) {
  state_.coinsShown = coins;
  if (scoreTxt) scoreTxt->setText(std::to_string(coins));
}

namespace {
// The menu's buttons by their scene names, in MenuButton order.
constexpr std::string_view kMenuButtonNames[] = {"PLayBtn", "SettingsBtn", "ShopBtn", "BackBtn",
                                                 "StartGameBtn"};
}  // namespace

std::string_view menuButtonName(MenuButton b) {
  return kMenuButtonNames[static_cast<std::size_t>(b)];
}

std::optional<MenuButton> menuButtonNamed(std::string_view name) {
  return namedIn<MenuButton>(kMenuButtonNames, name);
}

void MenuManager::menuBtn(const std::string& btn) {
  if (const std::optional<MenuButton> b = menuButtonNamed(btn)) menuBtn(*b);
}

void MenuManager::menuBtn(MenuButton btn) {
  switch (btn) {
    case MenuButton::Play:
      pressPlay();
      break;
    case MenuButton::Settings:
      pressSettings();
      break;
    case MenuButton::Shop:
      SoundManager::play(Sfx::UiClick, SoundSource::Effects);
      fadeIn();
      WaitExtantion::Wait(*this, 1.f, [this] { leaveForPage(MenuPage::Shop); });
      break;
    case MenuButton::Back:
      pressBack();
      break;
    case MenuButton::StartGame:
      WaitExtantion::Wait(*this, 0.8f, [this] {
        if (fade)
          tween::fade(*fade, 1.f, 0.25f).then(loadGameScene);
        else
          loadGameScene();
      });
      break;
  }
}

void MenuManager::pressPlay() {
  if (!menuLogo.empty() && menuLogo[0]) menuLogo[0]->object().setActive(false);
  fadeIn();
  if (stored::isFirstRun()) {
    // The first run goes straight to the tutorial.
    WaitExtantion::Wait(*this, 0.3f, loadGameScene);
    return;
  }
  SoundManager::play(Sfx::UiClick, SoundSource::Effects);
  setActive(mapPanel, true);
  WaitExtantion::Wait(*this, 1.f, [this] {
    if (!state_.map.isSetup) setMap();
    showOnly(MenuPage::Map);
    state_.backPage = MenuPage::Main;
  });
}

void MenuManager::pressSettings() {
  if (showBgImg && !bgImgs.empty()) {
    int bg = stored::bg();
    if (bg < 0 || bg >= static_cast<int>(bgImgs.size())) {
      SDL_Log("MenuScene: stored \"Bg\" %d names no background; previewing 0", bg);
      bg = 0;
    }
    showBgImg->setSprite(bgImgs[static_cast<std::size_t>(bg)]);
  }
  SoundManager::play(Sfx::UiClick, SoundSource::Effects);
  fadeIn();
  WaitExtantion::Wait(*this, 1.f, [this] {
    leaveForPage(MenuPage::Settings);
    loadSettings();
  });
}

void MenuManager::pressBack() {
  SoundManager::play(Sfx::UiClick, SoundSource::Effects);
  fadeIn();
  WaitExtantion::Wait(*this, 1.f, [this] {
    switch (state_.page) {
      case MenuPage::Settings:
        showOnly(state_.backPage);
        break;
      case MenuPage::Shop:
        showOnly(state_.backPage);
        // A purchase spent coins; the counter shown again must not show the old amount.
        showCoins(stored::score());
        break;
      case MenuPage::Map:
        showOnly(MenuPage::Main);
        break;
      default:
        break;
    }
    WaitExtantion::Wait(*this, 1.f, [this] {
      if (!menuLogo.empty() && menuLogo[0]) menuLogo[0]->object().setActive(true);
    });
  });
}

// ------------------------------------------------------------------------------ coins

Routine MenuManager::setNotfication(std::string msg, SpriteRef notIcon, bool playSound,
                                    int notfSound, Transform* par, int count) {
  auto startedScore = std::make_shared<int>(stored::countUpFrom());
  co_await waitUntil([this] { return !state_.wipeRunning; });
  co_await waitSeconds(0.1f);
  for (int i = 0; i < count; ++i) {
    co_await waitSeconds(0.3f);
    if (!messageObj || !par) continue;
    SceneObject& coin = instantiate(messageObj->object(), &par->object());
    coin.setActive(true);
    const Vec3 from = par->position();
    coin.transform().setPosition({from.x, from.y + 1.f, coin.transform().position().z});
    if (coinsParent) coin.transform().setParent(coinsParent, true);
    auto* toast = coin.getComponent<NotficationManager>();
    if (toast) {
      if (toast->Message) toast->Message->setText(msg);
      if (toast->icon && notIcon) toast->icon->setSprite(notIcon);
      if (toast->NotfObj) tween::fade(*toast->NotfObj, 1.f, 1.f);
      if (playSound) toast->playNotfSound(notfSound);
    }
    tween::scaleTo(coin.transform(), Vec3{1.1f, 1.1f, 0}, 1.f);
    const Vec3 to = coinsTransform ? coinsTransform->position() : coin.transform().position();
    Weak<SceneObject> handle = &coin;
    Weak<NotficationManager> t = toast;
    Weak<MenuManager> menu = this;
    tween::moveTo(coin.transform(), to, 3.f)
        .setEase(Ease::InOutSine)
        .then([handle, t, menu, startedScore] {
          ++*startedScore;
          if (menu) menu->showCoins(*startedScore);
          if (!handle) return;
          if (t && t->NotfObj) tween::fade(*t->NotfObj, 0.f, 0.3f);
          tween::scaleTo(handle->transform(), kHidden, 0.3f).then([handle] {
            if (handle) destroy(*handle.get());
          });
        });
  }
}

std::string MenuManager::SetTime(float timeToDisplay) { return formatCountdown(timeToDisplay); }

// ------------------------------------------------------------------------------ settings

void MenuManager::loadSettings() {
  // Set without notification, so that showing the stored value does not run the slider's change
  // callback.
  if (soundSlider) soundSlider->setValueWithoutNotify(stored::soundVolume());
  if (MusicSlider) MusicSlider->setValueWithoutNotify(stored::musicVolume());
}

void MenuManager::setSoundVolume() {
  if (!soundSlider) return;
  SoundManager::setEffectsLevel(soundSlider->value());
  stored::setSoundVolume(soundSlider->value());
}

void MenuManager::setMusicVolume() {
  if (!MusicSlider) return;
  SoundManager::setMusicLevel(MusicSlider->value());
  stored::setMusicVolume(MusicSlider->value());
}

void MenuManager::showPrivacy() {
  if (!Application::openURL(privacyUrl))
    SDL_Log("MenuScene: the privacy-policy address is not a web address; nothing opened");
}

void MenuManager::SnapTo(RectTransform& target) {
  if (!bgScroll || !bgScroll->content()) return;
  // The layout has to be current, because positions are read from it below.
  Canvas::forceUpdateCanvases();
  RectTransform* content = bgScroll->content();
  const Transform& view = bgScroll->transform();
  const Vec3 c = view.inverseTransformPoint(content->transform().position());
  const Vec3 t = view.inverseTransformPoint(target.transform().position());
  // Both points are in the scroll view's space, so the difference is the target's offset from the
  // content, reversed. Content at x 100 and target at x 300 give -200.
  content->setAnchoredPosition({c.x - t.x, c.y - t.y});
}

// ------------------------------------------------------------------------------ map

int MenuManager::clampedReachLevel() const {
  const int saved = PlayerPrefs::getInt(stored::kReachLevel, stored::kReachLevelDefault);
  // One past the last entry is a player who has won every level: all open, no flag.
  const int top = static_cast<int>(level.size()) + 1;
  // With 10 entries top is 11, so a stored 15 becomes 11 and a stored 0 becomes 1. Only the
  // returned value is clamped.
  const int r = std::clamp(saved, 1, std::max(1, top));
  if (r != saved)
    SDL_Log(
        "MenuScene: stored \"ReachLevel\" %d lies outside 1..%d; the map shows %d (the store "
        "keeps %d)",
        saved, top, r, saved);
  return r;
}

void MenuManager::setMap() {
  MapState& map = state_.map;
  map.levelClicked = false;
  map.reachedLevel = clampedReachLevel();
  const int reachedLevel = map.reachedLevel;
  bool jumps = false;
  for (std::size_t i = 0; i < level.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    MapLevel& e = level[i];
    if (n > reachedLevel) {
      if (e.levelImg) e.levelImg->setSprite(locked);
      continue;
    }
    if (e.levelTxt) {
      e.levelTxt->object().setActive(true);
      e.levelTxt->setText(std::to_string(n));
    }
    if (e.levelBtn) e.levelBtn->setInteractable(true);
    if (e.levelImg) {
      e.levelImg->setRaycastTarget(true);
      e.levelImg->setSprite(Unlocked);
    }
    setActive(e.starContainer, true);
    map.lastLevel = reachedLevel;
    if (!e.levelBtn) continue;
    Transform& button = e.levelBtn->transform();
    if (n == reachedLevel) {
      setActive(e.starContainer, false);
      if (GlobalVariable::gameIsWin && reachedLevel >= 2 && level[i - 1].levelBtn) {
        jumps = true;
        Transform& before = level[i - 1].levelBtn->transform();
        SpriteRef coin;
        if (messageObj && messageObj->NotficationIcons.size() > 1)
          coin = messageObj->NotficationIcons[1];
        startRoutine(*this,
                     setNotfication("+1", coin, true, 0, &before, stored::coinsSinceStart()));
        startRoutine(*this, setAvatar(&before, &button));
      } else if (SceneObject* flag = Prefabs::instantiate("Flag")) {
        flag->transform().setParent(&button, false);
        flag->transform().setPosition(button.position());
        flagOf_ = flag;
        map.flagLevel = n;
      }
    }
    e.levelBtn->onClick.addListener([this, n] {
      if (playWindow) playWindow->show(n, state_.map.reachedLevel);
    });
    startRoutine(*this, setCenter(&rectOf(e.levelBtn->object())));
  }
  map.isSetup = true;
  // With no jump (the tutorial won, or the last level), no coins fly either: the counter, which
  // showed the coins before the level, shows the stored ones. And left set, the flag would send
  // every later visit of the menu down this path; only the jump would clear it.
  if (GlobalVariable::gameIsWin && !jumps) {
    showCoins(stored::score());
    GlobalVariable::gameIsWin = false;
  }
}

Routine MenuManager::setCenter(RectTransform* ii) {
  co_await waitSeconds(0.3f);
  UIExtensions::ScrollToCenter(Mp, ii, ScrollAxis::Horizontal);
}

Routine MenuManager::setAvatar(Transform* pos1, Transform* pos2) {
  if (SceneObject* flag = Prefabs::instantiate("Flag")) {
    flag->transform().setParent(pos1, false);
    flag->transform().setPosition(pos1->position());
    Avatar = flag;
    state_.map.flagLevel = state_.map.reachedLevel - 1;
  }
  co_await waitUntil([this] { return !state_.wipeRunning; });
  co_await waitSeconds(2.f);
  auto landed = [this] {
    MapState& map = state_.map;
    map.flagLevel = map.reachedLevel;
    if (playWindow) playWindow->show(map.reachedLevel, map.reachedLevel);
    GlobalVariable::gameIsWin = false;
  };
  if (Avatar)
    tween::jump(Avatar->transform(), pos2->position(), 0.9f, 1, 1.f).then(landed);
  else
    landed();
}

// ------------------------------------------------------------------------------ automation

std::string MenuManager::openPage() const {
  switch (state_.page) {
    case MenuPage::Main:
      return "Menu";
    case MenuPage::Map:
      return "Map";
    case MenuPage::Settings:
      return "Settings";
    case MenuPage::Shop:
      return "Shop";
    case MenuPage::None:
      break;
  }
  return "";
}

int MenuManager::flagLevel() const { return (Avatar || flagOf_) ? state_.map.flagLevel : 0; }

}  // namespace p8
