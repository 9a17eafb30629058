// Interstitial pacing on the game's own advertisement backend: the first two requests show,
// the cool-down drops the rest and is drawn on every call, a closed interstitial sets the time
// scale to 2, one pacer per run; and the house card and banner as a player meets them.
#include "shell/ad_manager.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/ads.h"
#include "platform/services.h"
#include "platform/ui_graphic.h"
#include "shell_fixture.h"

namespace p8 {
namespace {

class AdManagerTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    house = app->system<AdService>().house();
    ASSERT_NE(house, nullptr);
    house->cards = {{"splash", "a tip"}};
  }
  AdManager& make(int lo, int hi) {
    SceneObject& o = SceneObject::create("AdManager");
    auto& ad = o.addComponent<AdManager>();
    ad.MinimumToShowInt = lo;
    ad.MaxmumToShowInt = hi;
    app->frame();  // its scene starts
    return ad;
  }
  HouseAds* house = nullptr;
};

TEST_F(AdManagerTest, FirstTwoRequestsShowAndTheThirdWithinTheCoolDownIsDropped) {
  AdManager& ad = make(60, 60);
  EXPECT_TRUE(house->initialized());
  ASSERT_EQ(AdManager::instance, &ad);
  EXPECT_TRUE(ad.CanShow);
  EXPECT_TRUE(ad.isFirstTime);
  ad.ShowInt();
  EXPECT_EQ(house->shownCount(), 1);
  EXPECT_FALSE(ad.isFirstTime);
  EXPECT_TRUE(ad.CanShow) << "the first-time rule starts no cool-down";
  app->frame();
  app->frame();  // headless: the card closes itself
  EXPECT_EQ(house->card(), nullptr);
  ad.ShowInt();
  EXPECT_EQ(house->shownCount(), 2);
  EXPECT_FALSE(ad.CanShow);
  EXPECT_EQ(ad.waitTime, 60);
  runReal(1);
  ad.ShowInt();
  EXPECT_EQ(house->shownCount(), 2) << "dropped, not queued";
  runReal(2);
  EXPECT_EQ(house->shownCount(), 2);
}

TEST_F(AdManagerTest, EqualBoundsGiveThatCoolDownInGameTimeAndRequestsDoNotExtendIt) {
  AdManager& ad = make(60, 60);
  ad.ShowInt();
  runReal(0.1);
  ad.ShowInt();  // the cool-down starts: 60 s of game time, 30 s of real time
  ASSERT_FALSE(ad.CanShow);
  runGame(30);
  ad.ShowInt();  // won or lost in the middle of it
  EXPECT_EQ(house->shownCount(), 2);
  runGame(29.9);
  EXPECT_FALSE(ad.CanShow);
  runGame(0.2);
  EXPECT_TRUE(ad.CanShow) << "the request half-way did not extend it";
  ad.ShowInt();
  EXPECT_EQ(house->shownCount(), 3);
}

TEST_F(AdManagerTest, CoolDownIsDrawnOnEveryCallFromTheLowerBoundUpToTheUpperOne) {
  AdManager& ad = make(3, 6);
  Random::seed(7);
  ad.ShowInt();  // the first-time rule draws nothing
  EXPECT_EQ(ad.waitTime, 0);
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) {
    ad.ShowInt();  // mostly while cooling down: drawn all the same
    seen.insert(ad.waitTime);
  }
  EXPECT_EQ(seen, (std::set<int>{3, 4, 5}));
}

TEST_F(AdManagerTest, ClosedInterstitialSetsTheTimeScaleToTwo) {
  AdManager& ad = make(60, 120);
  Time::setTimeScale(1.f);
  ad.ShowInt();
  EXPECT_EQ(Time::timeScale(), 1.f) << "only when it is closed";
  app->frame();
  app->frame();
  EXPECT_EQ(Time::timeScale(), 2.f);
}

TEST_F(AdManagerTest, OnePacerPerRunKeepsItsStateAcrossSceneLoads) {
  SceneManager::registerScene("WithPacer",
                              [] { SceneObject::create("AdManager").addComponent<AdManager>(); });
  SceneManager::loadScene("WithPacer");
  app->frame();
  app->frame();
  AdManager* first = AdManager::instance;
  ASSERT_NE(first, nullptr);
  first->ShowInt();
  SceneManager::loadScene("WithPacer");  // the scene that holds it is entered again
  app->frame();
  app->frame();
  EXPECT_EQ(AdManager::instance, first);
  EXPECT_FALSE(first->isFirstTime) << "the state carried over";
  int pacers = 0;
  for (auto& o : app->objects())
    if (!o->isDestroyed() && o->getComponent<AdManager>()) ++pacers;
  EXPECT_EQ(pacers, 1) << "the newcomer destroyed its whole object";
  EXPECT_EQ(SceneObject::find("AdManager"), &first->object());
}

TEST_F(AdManagerTest, HouseCardShowsItsCloseButtonAfterTwoSecondsAndClosesOnTap) {
  house->autoCloseHeadless = false;
  int closed = 0;
  Ads::showInterstitial([&closed] { ++closed; });
  app->frame();
  SceneObject* card = house->card();
  ASSERT_NE(card, nullptr);
  SceneObject* close = card->findChild("CloseBtn");
  ASSERT_NE(close, nullptr);
  EXPECT_NE(card->findChild("Picture"), nullptr);
  // The card takes the pointer from everything under it.
  Canvas::forceUpdateCanvases();
  Graphic* hit = EventSystem::get().raycast({200, 600});
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(&hit->object(), card->findChild("Backdrop"));
  runReal(1.9);
  EXPECT_FALSE(close->activeSelf());
  Ads::showInterstitial([&closed] { closed += 100; });  // one card at a time
  EXPECT_EQ(house->shownCount(), 1);
  runReal(0.15);
  ASSERT_TRUE(close->activeSelf());
  tap(close->transform());
  EXPECT_EQ(closed, 1);
  app->frame();
  EXPECT_EQ(house->card(), nullptr);
}

TEST_F(AdManagerTest, BannerIsAStripAlongTheBottomUntilHidden) {
  AdManager& ad = make(60, 120);
  ad.ShowBanner();
  ad.ShowBanner();
  SceneObject* banner = house->banner();
  ASSERT_NE(banner, nullptr);
  Canvas::forceUpdateCanvases();
  const Vec2 strip = rectOf(*banner->findChild("Strip")).size();
  EXPECT_FLOAT_EQ(strip.x, 1280.f) << "full width";
  EXPECT_FLOAT_EQ(strip.y, HouseAds::kBannerHeight);
  EXPECT_EQ(EventSystem::get().raycast({640, 20}),
            banner->findChild("Strip")->getComponent<Image>());
  EXPECT_EQ(EventSystem::get().raycast({640, 300}), nullptr);
  ad.HideBanner();
  app->frame();
  EXPECT_EQ(house->banner(), nullptr);
}

}  // namespace
}  // namespace p8
