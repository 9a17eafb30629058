/*
 * Sends the static Ads calls to the backend held by the current app's AdService, and draws the
 * house cards and banner as ordinary scene objects. showInterstitial builds the card and hangs an
 * InterstitialCard on it, whose update reveals the close button or, headless, ends the card. Both
 * ways out meet in closeCard, which removes the card before it runs the caller's callback. card_
 * and banner_ are weak handles that also serve as the on-screen test, so one backend shows at most
 * one of each at a time.
 */
#include "platform/ads.h"

#include <SDL.h>

#include "platform/time.h"
#include "platform/ui_canvas.h"
#include "platform/ui_graphic.h"
#include "platform/ui_text.h"
#include "platform/ui_widgets.h"

namespace p8 {

// ------------------------------------------------------------------------------ service

AdBackend& AdService::backend() {
  // After setBackend with null, the next call lands here and makes a fresh HouseAds.
  if (!backend_) backend_ = std::make_unique<HouseAds>();
  return *backend_;
}

void Ads::setBackend(std::unique_ptr<AdBackend> backend) {
  App::current().system<AdService>().setBackend(std::move(backend));
}
AdBackend& Ads::backend() { return App::current().system<AdService>().backend(); }
void Ads::initialize() { backend().initialize(); }
void Ads::showInterstitial(std::function<void()> closed) {
  backend().showInterstitial(std::move(closed));
}
void Ads::showBanner(AdPosition position, BannerType type) { backend().showBanner(position, type); }
void Ads::hideBanner() { backend().hideBanner(); }

// ------------------------------------------------------------------------------ house card

// Runs the card on screen: shows its close button after the delay, and closes it by itself in
// headless runs.
class InterstitialCard : public Component {
 public:
  // Not owned; null once the card is closed or its backend destroyed, and update then does
  // nothing.
  HouseAds* ads = nullptr;
  SceneObject* closeButton = nullptr;
  double shownAt = 0;
  std::int64_t shownFrame = 0;

  void update() override {
    if (!ads) return;
    // A card shown in frame 10 closes in frame 11 at the earliest, never inside the call that
    // shows it.
    if (App::current().headless() && ads->autoCloseHeadless && Time::frameCount() > shownFrame) {
      SDL_Log("ads: interstitial closed by itself (headless run)");
      ads->closeCard();
      return;
    }
    // Unscaled time runs on at time scale 0 but stands still while the app is paused. A card shown
    // at 10.0 s gets its button in the first update from 12.0 s on.
    if (closeButton && !closeButton->activeSelf() &&
        Time::unscaledTime() - shownAt >= HouseAds::kCloseDelay)
      closeButton->setActive(true);
  }
};

namespace {

constexpr Color kShade{0.02f, 0.03f, 0.06f, 0.96f};
constexpr Color kGold{1.f, 0.82f, 0.3f, 1};

RectTransform& placed(const std::string& name, SceneObject& parent, Vec2 anchor, Vec2 size,
                      Vec2 pos = {}) {
  RectTransform& r = createRect(name, &parent);
  r.place(anchor, size, pos);
  return r;
}

Text& label(const std::string& name, SceneObject& parent, const std::string& s, int px, Vec2 anchor,
            Vec2 size, Vec2 pos, Color color = {1, 1, 1, 1}) {
  auto& t = placed(name, parent, anchor, size, pos).object().addComponent<Text>();
  t.setText(s);
  t.setFontSize(px);
  t.setFont("DejaVuSans-Bold");
  t.setAlignment(TextAnchor::MiddleCenter);
  t.setColor(color);
  t.setWrap(true);
  t.setRaycastTarget(false);
  return t;
}

// A root object with a screen canvas above every scene's, kept across scene loads.
SceneObject& overlayRoot(const std::string& name) {
  SceneObject& root = SceneObject::create(name);
  root.dontDestroyOnLoad();
  root.addComponent<Canvas>().setSortingOrder(HouseAds::kSortingOrder);
  rectOf(root);
  return root;
}

}  // namespace

HouseAds::~HouseAds() {
  // The card can outlive the backend; cutting the link keeps its update and button from reaching a
  // deleted object.
  if (SceneObject* c = card_.get())
    if (auto* run = c->getComponent<InterstitialCard>()) run->ads = nullptr;
}

void HouseAds::initialize() {
  if (initialized_) return;
  initialized_ = true;
  SDL_Log("ads: house advertisements ready (%d cards)", static_cast<int>(cards.size()));
}

void HouseAds::showInterstitial(std::function<void()> closed) {
  // The new callback is dropped, and the one for the card on screen stays in closed_.
  if (card_) {
    SDL_Log("ads: an interstitial is already on screen; this one is not shown");
    return;
  }
  ++shown_;
  closed_ = std::move(closed);
  // Three cards come up as 0, 1, 2, 0; an empty list gives a blank card and avoids a division by
  // zero.
  const HouseAdCard shown = cards.empty() ? HouseAdCard{} : cards[next_++ % cards.size()];
  SDL_Log("ads: interstitial shown (%s)", shown.caption.c_str());

  SceneObject& root = overlayRoot("Interstitial");
  RectTransform& bg = createRect("Backdrop", &root);
  bg.stretch();
  auto& shade = bg.object().addComponent<Image>();
  shade.setSprite("white");
  shade.setColor(kShade);
  shade.setRaycastTarget(true);  // nothing under the card takes the pointer

  label("AdTag", root, "AD", 22, {0, 1}, {70, 34}, {50, -30}, kGold);
  if (!shown.picture.empty()) {
    // A gold rim a little larger than the 16:9 picture.
    auto& rim =
        placed("Rim", root, {0.5f, 0.5f}, {872, 494}, {0, 50}).object().addComponent<Image>();
    rim.setSprite("white");
    rim.setColor(kGold);
    rim.setRaycastTarget(false);
    auto& pic =
        placed("Picture", root, {0.5f, 0.5f}, {864, 486}, {0, 50}).object().addComponent<Image>();
    pic.setSprite(shown.picture);
    pic.setPreserveAspect(true);
    pic.setRaycastTarget(false);
  }
  label("Caption", root, shown.caption, 32, {0.5f, 0}, {1100, 90}, {0, 30});

  auto& run = root.addComponent<InterstitialCard>();
  run.ads = this;
  RectTransform& btnRect = placed("CloseBtn", root, {1, 1}, {76, 76}, {-50, -50});
  auto& icon = btnRect.object().addComponent<Image>();
  icon.setSprite(closeIcon);
  auto& button = btnRect.object().addComponent<Button>();
  // Through the card's runner, which forgets this backend when it is replaced.
  button.onClick.addListener([card = Weak<InterstitialCard>(&run)] {
    if (card && card->ads) card->ads->closeCard();
  });
  btnRect.object().setActive(false);

  run.closeButton = &btnRect.object();
  run.shownAt = Time::unscaledTime();
  run.shownFrame = Time::frameCount();
  card_ = &root;
}

void HouseAds::closeCard() {
  SceneObject* c = card_.get();
  if (!c) return;
  if (auto* run = c->getComponent<InterstitialCard>()) run->ads = nullptr;
  destroy(*c);
  card_.reset();
  SDL_Log("ads: interstitial closed");
  // Taken out of closed_ and called last, the callback finds no card up and may show the next
  // interstitial, whose own callback is then not overwritten.
  auto closed = std::move(closed_);
  // A moved-from std::function is not guaranteed to be empty.
  closed_ = nullptr;
  if (closed) closed();
}

void HouseAds::showBanner(AdPosition position, BannerType) {
  // A banner already up keeps its place, even when the other position is asked for.
  if (banner_) return;
  SceneObject& root = overlayRoot("Banner");
  const bool top = position == AdPosition::Top;
  RectTransform& strip = createRect("Strip", &root);
  strip.setAnchors({0, top ? 1.f : 0.f}, {1, top ? 1.f : 0.f});
  // The pivot sits on the anchored edge, so the 50 points of height extend into the screen.
  strip.setPivot({0.5f, top ? 1.f : 0.f});
  strip.setSizeDelta({0, kBannerHeight});
  strip.setAnchoredPosition({0, 0});
  auto& img = strip.object().addComponent<Image>();
  img.setSprite("white");
  img.setColor({0.1f, 0.13f, 0.22f, 0.97f});
  img.setRaycastTarget(true);  // a tap on the banner is the banner's, not the game's
  auto& t =
      label("Text", strip.object(), bannerText, 24, {0.5f, 0.5f}, {1100, kBannerHeight}, {}, kGold);
  t.setWrap(false);
  banner_ = &root;
  SDL_Log("ads: banner shown at the %s", top ? "top" : "bottom");
}

void HouseAds::hideBanner() {
  if (SceneObject* b = banner_.get()) destroy(*b);
  // Emptied at once so that a showBanner right after builds a new strip.
  banner_.reset();
}

}  // namespace p8
