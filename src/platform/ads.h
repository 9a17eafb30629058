// The advertisement seam: initialise, show an interstitial with a closed callback, show and
// hide a banner. The game asks only these four things; the backend decides what an ad is.
//
// A phone build plugs an ad network's SDK in here (docs/ads.md): a class deriving from
// AdBackend, installed with Ads::setBackend before the first scene. The backend of this
// platform is the game's own (HouseAds): an interstitial is a full-screen card drawn by the
// game with a close button that appears after two seconds of real time; the banner is a strip
// at the bottom of the screen. Headless, an interstitial closes itself one frame after it was
// shown, with a log line, so automated runs never wait on a card.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/object.h"

namespace p8 {

enum class AdPosition { Bottom, Top };
enum class BannerType { SmartBanner };  // full screen width, height by screen size

// What an ad network's SDK has to provide. Every call comes from the main loop, and the
// closed callback must be called on the main loop too (an SDK that calls back on its own
// thread queues the call for the next frame).
class AdBackend {
 public:
  virtual ~AdBackend() = default;
  virtual void initialize() = 0;
  // Shows an interstitial; `closed` runs once when the player has closed it. A backend with
  // nothing to show may never call it.
  virtual void showInterstitial(std::function<void()> closed) = 0;
  virtual void showBanner(AdPosition position, BannerType type) = 0;
  virtual void hideBanner() = 0;
};

// The advertisement service of the current app.
class Ads {
 public:
  // Replaces the backend (a phone build's SDK); null goes back to the house backend.
  static void setBackend(std::unique_ptr<AdBackend> backend);
  static AdBackend& backend();
  static void initialize();
  static void showInterstitial(std::function<void()> closed);
  static void showBanner(AdPosition position = AdPosition::Bottom,
                         BannerType type = BannerType::SmartBanner);
  static void hideBanner();
};

// One interstitial card of the house backend: a picture (texture name) and its caption.
struct HouseAdCard {
  std::string picture;
  std::string caption;
};

// The game's own advertisements, drawn with the interface module on a canvas above every
// scene. Cards are shown in turn; the game sets them (pictures of levels, tips).
class HouseAds final : public AdBackend {
 public:
  // Seconds of real time before the close button of a card appears.
  static constexpr double kCloseDelay = 2.0;
  // Canvas sorting order of the card and the banner: above every scene's canvases.
  static constexpr int kSortingOrder = 30000;
  static constexpr float kBannerHeight = 50;  // design points (smart banner, 720-point screen)

  HouseAds() = default;
  ~HouseAds() override;
  HouseAds(const HouseAds&) = delete;
  HouseAds& operator=(const HouseAds&) = delete;

  std::vector<HouseAdCard> cards;
  std::string bannerText = "Pocket Eight";
  std::string closeIcon = "icon_close";
  // Headless runs close a card one frame after it was shown (tests of the card turn it off).
  bool autoCloseHeadless = true;

  void initialize() override;
  void showInterstitial(std::function<void()> closed) override;
  void showBanner(AdPosition position, BannerType type) override;
  void hideBanner() override;

  bool initialized() const { return initialized_; }
  // The card on screen, or null; its object is "Interstitial".
  SceneObject* card() const { return card_.get(); }
  SceneObject* banner() const { return banner_.get(); }
  int shownCount() const { return shown_; }
  // Closes the card on screen as its close button does: the card goes, then `closed` runs.
  void closeCard();

 private:
  friend class InterstitialCard;
  bool initialized_ = false;
  int shown_ = 0;
  std::size_t next_ = 0;
  Weak<SceneObject> card_;
  Weak<SceneObject> banner_;
  std::function<void()> closed_;
};

// The app's holder of the backend (created on first use of Ads).
class AdService : public App::System {
 public:
  AdBackend& backend();
  void setBackend(std::unique_ptr<AdBackend> b) { backend_ = std::move(b); }
  // The house backend when it is the one in use, else null.
  HouseAds* house() { return dynamic_cast<HouseAds*>(&backend()); }

 private:
  std::unique_ptr<AdBackend> backend_;
};

}  // namespace p8
