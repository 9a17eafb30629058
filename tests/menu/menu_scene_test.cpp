// The menu scene on the headless loop: its two entries, the level map for a stored reached level
// (with the clamp), the play window into the game scene, the page switches, the shop's buying and
// choosing, the background choice the game scene reads, and the volumes. The project's time
// scale is 2, so every wait says which clock it uses.
#include "scenes/menu_scene.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "../log_capture.h"
#include "../support/headless_scene.h"
#include "menu/change_background.h"
#include "menu/m_manager.h"
#include "menu/menu_manager.h"
#include "menu/play_window.h"
#include "menu/shop_manager.h"
#include "platform/app.h"
#include "platform/input.h"
#include "platform/mesh.h"
#include "platform/scenes.h"
#include "platform/sprite.h"
#include "platform/store.h"
#include "platform/ui_canvas.h"
#include "platform/ui_graphic.h"
#include "platform/ui_text.h"
#include "platform/ui_widgets.h"
#include "play/game_controller.h"
#include "play/global_variable.h"
#include "play/level.h"
#include "scenes/game_scene.h"
#include "shell/player_prefs_extra.h"
#include "shell/sound_manager.h"
#include "shell/stored_keys.h"

namespace p8 {
namespace {

class MenuSceneTest : public test::HeadlessSceneFixture {
 protected:
  void SetUp() override {
    HeadlessSceneFixture::SetUp();
    registerGameScene();
    registerMenuScene();
    stored::markTutorialStarted();
  }

  MenuManager& open() {
    SceneManager::loadScene("MenuScene");
    app->runFrames(2);
    EXPECT_NE(MenuManager::instance, nullptr);
    return *MenuManager::instance;
  }
  using HeadlessSceneFixture::tap;
  void tap(const std::string& path) {
    SceneObject* o = SceneObject::find(path);
    ASSERT_NE(o, nullptr) << path;
    tap(o->transform());
  }

  // Open the map with Play and let the page switch and the centring happen.
  MenuManager& openMap() {
    MenuManager& mm = open();
    mm.menuBtn("PLayBtn");
    runReal(1.1);
    runGame(0.4);
    return mm;
  }

  static ShopManager& shop(MenuManager& mm) { return *mm.shopPanel->getComponent<ShopManager>(); }
  static std::string label(const cue& c) {
    return c.Txt3->activeSelf() ? c.Txt3->getComponent<Text>()->text() : "price";
  }
};

TEST_F(MenuSceneTest, NormalEntryPlaysTheOpeningAnimationOnTheMainPage) {
  stored::setScore(42);
  MenuManager& mm = open();
  app->runFrames(1);
  EXPECT_EQ(mm.openPage(), "Menu");
  EXPECT_FALSE(mm.mapPanel->activeSelf());
  EXPECT_EQ(mm.scoreTxt->text(), "42");
  EXPECT_EQ(mm.playBtn->localScale().x, 0.f);
  runGame(6.5);  // 1 + 1.5 + 1.5 + 1 + 0.5 s of chained tweens
  EXPECT_NEAR(mm.menuLogo[0]->position().x, mm.pos.x, 1e-3f);
  EXPECT_NEAR(mm.menuLogo[2]->position().x, mm.pos.x - 3, 1e-3f);
  EXPECT_NEAR(mm.playBtn->localScale().x, 1.f, 1e-4f);
  for (Transform* b : mm.bottomBtn) EXPECT_NEAR(b->localScale().y, 1.f, 1e-4f);
  EXPECT_EQ(mm.fade->alpha(), 0.f);
  EXPECT_FALSE(GlobalVariable::gameIsWin);
}

TEST_F(MenuSceneTest, AfterAWinTheCoinsCountUpAndTheFlagJumpsToTheNewLevel) {
  stored::setReachLevel(5);
  stored::setStartedCount(120);
  stored::setScore(125);
  GlobalVariable::gameIsWin = true;
  MenuManager& mm = open();
  app->runFrames(1);
  EXPECT_EQ(mm.openPage(), "Map");
  EXPECT_FALSE(mm.Menu->activeSelf());
  EXPECT_EQ(mm.state().backPage, MenuPage::Main);
  EXPECT_EQ(mm.scoreTxt->text(), "120");
  EXPECT_TRUE(mm.state().wipeRunning);

  std::vector<std::string> shown;
  bool windowOpened = false;
  int flagBefore = -1;
  for (int i = 0; i < 60 * 8; ++i) {
    app->runFrames(1);
    if (shown.empty() || shown.back() != mm.scoreTxt->text()) shown.push_back(mm.scoreTxt->text());
    if (flagBefore < 0 && mm.Avatar) flagBefore = mm.flagLevel();
    windowOpened = windowOpened || mm.playWindow->object().activeSelf();
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"120", "121", "122", "123", "124", "125"}));
  EXPECT_EQ(flagBefore, 4);
  EXPECT_EQ(mm.flagLevel(), 5);
  ASSERT_TRUE(windowOpened);
  EXPECT_EQ(mm.playWindow->levelTxt->text(), "Level : 5");
  EXPECT_EQ(mm.playWindow->PlayWindowStars[0]->sprite(), mm.playWindow->EmptyStar);
  EXPECT_EQ(GlobalVariable::gameLevel, 5);
  EXPECT_FALSE(GlobalVariable::gameIsWin);
  EXPECT_EQ(stored::score(), 125) << "the animation changes no stored value";
  EXPECT_EQ(stored::startedCount(), 120);
  EXPECT_EQ(mm.coinsParent->childCount(), 1) << "only the template is left";
}

TEST_F(MenuSceneTest, AWinThatEarnedNothingOrReachedNoNewLevelFliesNoCoins) {
  struct Case {
    int reach;
    int started, score;
  };
  // Nothing earned; the tutorial won (reached level 1); the last level won (no entry to jump to).
  for (Case c : {Case{3, 50, 50}, Case{1, 10, 14}, Case{countLevelFiles() + 1, 20, 26}}) {
    SCOPED_TRACE(c.reach);
    stored::setReachLevel(c.reach);
    stored::setStartedCount(c.started);
    stored::setScore(c.score);
    GlobalVariable::gameIsWin = true;
    MenuManager& mm = open();
    runReal(6);
    EXPECT_EQ(mm.coinsParent->childCount(), 1);
    EXPECT_EQ(mm.scoreTxt->text(), std::to_string(c.score)) << "no coin flies: no stale count";
    EXPECT_EQ(mm.flagLevel(), c.reach <= countLevelFiles() ? c.reach : 0);
    // Left set, every later visit would take this path and show old coins.
    EXPECT_FALSE(GlobalVariable::gameIsWin);
  }
}

// Coin counts at the int limits (or edited below 0): the won-level count-up neither overflows
// nor shows a negative count, and a negative count reads as 0 with a log line.
TEST_F(MenuSceneTest, CoinCountsAtTheirLimitsNeverShowBelowZero) {
  struct Case {
    int started, score;
    const char* shown;
  };
  for (Case c : {Case{1, std::numeric_limits<int>::min(), "0"}, Case{-40, -2, "0"},
                 Case{std::numeric_limits<int>::max(), 3, "3"}}) {
    SCOPED_TRACE(c.score);
    PlayerPrefs::setInt(stored::kStartedCount, c.started);
    PlayerPrefs::setInt(stored::kScore, c.score);
    stored::setReachLevel(5);
    GlobalVariable::gameIsWin = true;
    testing::LogCapture log;
    MenuManager& mm = open();
    runReal(6);
    EXPECT_EQ(mm.scoreTxt->text(), c.shown);
    EXPECT_EQ(mm.coinsParent->childCount(), 1) << "nothing earned, no coin flies";
    if (c.score < 0) {
      EXPECT_GE(log.count("reading it as 0"), 1);
    }
  }
}

TEST_F(MenuSceneTest, MapOpensLevelsUpToTheReachedOneAndClampsAStoredValueOutOfRange) {
  const int count = countLevelFiles();
  ASSERT_GE(count, 10);
  struct Case {
    int stored;
    int shownReach;  // the reached level the map shows
  };
  for (Case c : {Case{1, 1}, Case{5, 5}, Case{count + 1, count + 1}, Case{count + 50, count + 1},
                 Case{0, 1}, Case{-3, 1}}) {
    SCOPED_TRACE(c.stored);
    PlayerPrefs::setInt(stored::kReachLevel, c.stored);
    MenuManager& mm = openMap();
    ASSERT_EQ(static_cast<int>(mm.level.size()), count) << "one button per level file";
    EXPECT_EQ(mm.state().map.reachedLevel, c.shownReach);
    const nlohmann::json j = menuStateJson();
    EXPECT_EQ(j["page"], "Map");
    for (int n = 1; n <= count; ++n) {
      const MapLevel& e = mm.level[static_cast<std::size_t>(n - 1)];
      const bool open = n <= c.shownReach;
      EXPECT_EQ(e.levelBtn->interactable(), open) << n;
      EXPECT_EQ(e.levelImg->sprite(), open ? mm.Unlocked : mm.locked) << n;
      EXPECT_EQ(e.levelTxt->object().activeSelf(), open) << n;
      EXPECT_EQ(e.starContainer->activeSelf(), n < c.shownReach) << n;
      EXPECT_EQ(j["levels"][n - 1]["state"], open ? "open" : "locked") << n;
    }
    const int flag = c.shownReach <= count ? c.shownReach : 0;
    EXPECT_EQ(mm.flagLevel(), flag);
    EXPECT_EQ(j["flagLevel"], flag);
    // The map rests on the reached entry (or the last one), centred unless near an end.
    const int rest = std::min(c.shownReach, count);
    const float x = mm.level[static_cast<std::size_t>(rest - 1)].levelBtn->transform().position().x;
    if (rest >= 4 && rest <= count - 3) {
      EXPECT_NEAR(x, mm.pos.x, 0.05f);
    }
    EXPECT_EQ(PlayerPrefs::getInt(stored::kReachLevel), c.stored) << "the store keeps its value";
  }
}

TEST_F(MenuSceneTest, PlayWindowShowsALevelAndItsStartButtonPlaysIt) {
  stored::setReachLevel(5);
  MenuManager& mm = openMap();
  tap(mm.level[2].levelBtn->transform());
  PlayWindow& pw = *mm.playWindow;
  ASSERT_TRUE(pw.object().activeSelf());
  const auto level3 = Level::load("Levels/Level3");
  ASSERT_TRUE(level3);
  EXPECT_EQ(pw.levelTxt->text(), "Level : 3");
  EXPECT_EQ(pw.Time->text(), MenuManager::SetTime(level3->Time));
  EXPECT_EQ(pw.Balls->text(), "X" + std::to_string(level3->totalBalls));
  for (Image* s : pw.PlayWindowStars) EXPECT_EQ(s->sprite(), pw.WinStar);
  EXPECT_EQ(GlobalVariable::gameLevel, 3);
  EXPECT_EQ(GlobalVariable::reachedLevel, 5);
  EXPECT_TRUE(plays(1, 2));

  // A locked entry takes no tap.
  tap(mm.level[6].levelBtn->transform());
  EXPECT_EQ(pw.levelTxt->text(), "Level : 3");

  // The close button leaves the window inactive once its tweens end.
  runGame(1.3);
  tap("Canvas/PlayWindow/Popup/CloseBtn");
  runGame(1.4);
  EXPECT_FALSE(pw.object().activeSelf());

  tap(mm.level[3].levelBtn->transform());
  EXPECT_EQ(pw.levelTxt->text(), "Level : 4");
  runGame(1.3);
  tap(pw.startGameBtn->transform());
  runGame(1.35);  // the button shrinks 0.5 s, the popup 0.7 s, then the cover fades 0.25 s
  EXPECT_EQ(SceneManager::activeSceneName(), "MenuScene");
  runGame(0.2);
  app->runFrames(3);
  ASSERT_EQ(SceneManager::activeSceneName(), "GameScene");
  ASSERT_NE(GameController::instance, nullptr);
  EXPECT_EQ(GameController::instance->state.levelNumber, 4);
}

TEST_F(MenuSceneTest, FirstRunPlayGoesStraightToTheTutorialAndStartGameBtnFadesFirst) {
  PlayerPrefs::setInt(stored::kFirstGameRun, 0);
  MenuManager& mm = open();
  mm.menuBtn("PLayBtn");
  runReal(0.25);
  EXPECT_EQ(SceneManager::activeSceneName(), "MenuScene");
  EXPECT_FALSE(mm.mapPanel->activeSelf()) << "the first run never opens the map";
  EXPECT_FALSE(plays(1, 6));
  runReal(0.1);
  ASSERT_EQ(SceneManager::activeSceneName(), "GameScene");

  stored::markTutorialStarted();
  MenuManager& again = open();
  GlobalVariable::gameLevel = 2;  // as the play window sets it
  again.menuBtn("StartGameBtn");
  runReal(0.75);
  EXPECT_EQ(SceneManager::activeSceneName(), "MenuScene");
  runReal(0.07);
  EXPECT_EQ(SceneManager::activeSceneName(), "MenuScene") << "the cover fades first";
  runGame(0.3);
  app->runFrames(2);
  EXPECT_EQ(SceneManager::activeSceneName(), "GameScene");
}

TEST_F(MenuSceneTest, BackReturnsToThePageThatSettingsOrTheShopReplaced) {
  MenuManager& mm = open();
  auto press = [&](const char* b) {
    mm.menuBtn(b);
    runReal(1.05);
  };
  press("PLayBtn");
  EXPECT_EQ(mm.openPage(), "Map");
  EXPECT_FALSE(mm.menuLogo[0]->object().activeSelf()) << "Play hides the title";
  press("BackBtn");
  EXPECT_EQ(mm.openPage(), "Menu");
  EXPECT_FALSE(mm.menuLogo[0]->object().activeSelf()) << "the title waits a second more";
  runReal(1.05);
  EXPECT_TRUE(mm.menuLogo[0]->object().activeSelf());

  press("SettingsBtn");
  EXPECT_EQ(mm.openPage(), "Settings");
  press("BackBtn");
  EXPECT_EQ(mm.openPage(), "Menu");
  press("PLayBtn");
  press("ShopBtn");
  EXPECT_EQ(mm.openPage(), "Shop");
  press("BackBtn");
  EXPECT_EQ(mm.openPage(), "Map");
  press("SettingsBtn");
  press("BackBtn");
  EXPECT_EQ(mm.openPage(), "Map");
  press("BackBtn");
  EXPECT_EQ(mm.openPage(), "Menu");

  // A second Play in the same visit switches pages but builds the map only once.
  press("PLayBtn");
  EXPECT_EQ(mm.openPage(), "Map");
  int flags = 0;
  for (const MapLevel& e : mm.level)
    for (int i = 0; i < e.levelBtn->object().childCount(); ++i)
      flags += e.levelBtn->object().child(i)->name() == "Flag";
  EXPECT_EQ(flags, 1);
}

// Pages switched by the player's taps, from either entry and with presses that come faster than
// the wipe: after every switch exactly one page shows (and the dump names it), and Back always
// leads to a page with buttons to press.
TEST_F(MenuSceneTest, EveryPageSwitchShowsOnePageAndBackAlwaysLeadsToAUsablePage) {
  struct Tap {
    const char* path;
    double wait;  // real seconds after the tap
  };
  struct Case {
    const char* what;
    bool won;  // entered as the win window's Next does
    std::vector<Tap> taps;
    const char* page;  // at the end
  };
  const char* close = "Canvas/PlayWindow/Popup/CloseBtn";
  const char* mapSettings = "Canvas/MapPanel/SettingsBtn";
  const char* mapShop = "Canvas/MapPanel/ShopBtn";
  const char* mainSettings = "Canvas/Menu/MenuPanel/SettingsBtn";
  const char* mainShop = "Canvas/Menu/MenuPanel/ShopBtn";
  const char* settingsBack = "Canvas/SettingPanel/BackBtn";
  const char* shopBack = "Canvas/ShopPanel/BackBtn";
  const char* mapBack = "Canvas/MapPanel/BackBtn";
  const Case cases[] = {
      {"won: settings from the map, back twice",
       true,
       {{close, 1.5}, {mapSettings, 3}, {settingsBack, 3}, {mapBack, 3}},
       "Menu"},
      {"won: shop from the map, back twice",
       true,
       {{close, 1.5}, {mapShop, 3}, {shopBack, 3}, {mapBack, 3}},
       "Menu"},
      {"won: back from the map", true, {{close, 1.5}, {mapBack, 3}}, "Menu"},
      {"settings then the shop within a second",
       false,
       {{mainSettings, 0.3}, {mainShop, 3}},
       "Shop"},
      {"...and back from there",
       false,
       {{mainSettings, 0.3}, {mainShop, 3}, {shopBack, 3}},
       "Menu"},
      {"the shop then settings within a second",
       false,
       {{mainShop, 0.5}, {mainSettings, 3}},
       "Settings"},
  };
  auto shown = [](MenuManager& mm) {
    std::vector<std::string> pages;
    if (mm.menuPanel->activeInHierarchy()) pages.push_back("Menu");
    if (mm.mapPanel->activeInHierarchy()) pages.push_back("Map");
    if (mm.settingPanel->activeInHierarchy()) pages.push_back("Settings");
    if (mm.shopPanel->activeInHierarchy()) pages.push_back("Shop");
    return pages;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stored::setReachLevel(c.won ? 5 : 1);
    stored::setScore(5);
    stored::setStartedCount(5);
    GlobalVariable::gameIsWin = c.won;
    MenuManager& mm = open();
    runReal(6);  // the opening animation, or the won entry's wipe and play window
    for (const Tap& t : c.taps) {
      tap(t.path);
      runReal(t.wait);
      if (t.wait < 2.5) continue;  // the next tap comes before this switch is over
      const std::vector<std::string> pages = shown(mm);
      ASSERT_EQ(pages.size(), 1u) << "after " << t.path << ": " << ::testing::PrintToString(pages);
      EXPECT_EQ(mm.openPage(), pages[0]) << "after " << t.path;
    }
    EXPECT_EQ(mm.openPage(), c.page);
  }
}

// The back key (the phone's, or Escape on a desktop) leaves a popup or a page as its own close or
// Back button does, and does nothing on the main page or while a wipe covers the screen.
TEST_F(MenuSceneTest, BackKeyLeavesPopupsAndPagesAsTheirButtonsDo) {
  struct Case {
    const char* what;
    std::vector<const char*> buttons;  // pressed first, each followed by its wipe
    const char* popup;                 // then opened: "picker", "play" or ""
    const char* page;                  // the page after the back key, with no popup open
  };
  const Case cases[] = {
      {"main page: nothing", {}, "", "Menu"},
      {"map: the main page", {"PLayBtn"}, "", "Menu"},
      {"settings from the main page", {"SettingsBtn"}, "", "Menu"},
      {"shop from the map: the map", {"PLayBtn", "ShopBtn"}, "", "Map"},
      {"settings from the map: the map", {"PLayBtn", "SettingsBtn"}, "", "Map"},
      {"picker over the settings: the picker closes", {"SettingsBtn"}, "picker", "Settings"},
      {"play window over the map: it closes", {"PLayBtn"}, "play", "Map"},
  };
  auto back = [&] {  // the phone's own key here; the game scene's test presses Escape
    Input::get().injectKeyDown(SDLK_AC_BACK);
    app->frame();
    Input::get().injectKeyUp(SDLK_AC_BACK);
    app->frame();
  };
  auto popupOpen = [](MenuManager& mm) -> std::string {
    if (mm.changeBackground->object().activeSelf()) return "picker";
    if (mm.playWindow->object().activeSelf()) return "play";
    return "";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuManager& mm = open();
    runReal(6);  // the opening animation
    for (const char* b : c.buttons) {
      mm.menuBtn(b);
      runReal(3);
    }
    if (std::string(c.popup) == "picker") tap("Canvas/SettingPanel/Panel/ChangeBgBtn");
    if (std::string(c.popup) == "play") mm.playWindow->show(1, 1);
    runReal(1.5);
    ASSERT_EQ(popupOpen(mm), c.popup);
    back();
    const bool pageBack = !c.buttons.empty() && !*c.popup;
    EXPECT_EQ(mm.wipeCovering(), pageBack) << "a page's Back runs its wipe; a popup's close none";
    runReal(3);
    EXPECT_EQ(mm.openPage(), c.page);
    EXPECT_EQ(popupOpen(mm), "");
    EXPECT_EQ(SceneManager::activeSceneName(), "MenuScene");
  }

  // A second press while the wipe of the first covers the screen is dropped: the page the
  // player could not see yet is not left at once.
  MenuManager& mm = open();
  runReal(6);
  mm.menuBtn("PLayBtn");
  runReal(3);
  mm.menuBtn("SettingsBtn");
  runReal(3);
  back();
  runReal(1.05);
  EXPECT_EQ(mm.openPage(), "Map");
  back();
  runReal(3);
  EXPECT_EQ(mm.openPage(), "Map");
  back();
  runReal(3);
  EXPECT_EQ(mm.openPage(), "Menu");
}

// A second page button pressed before the wipe of the first has ended: the wipe runs once
// more from where it stands, its ball shows only while the cover is (nearly) closed, and at the
// end nothing of the wipe is left on screen.
TEST_F(MenuSceneTest, APagePressDuringTheWipeNeverLeavesItsBallOverAPage) {
  struct Case {
    const char* first;
    const char* second;
    double gap;  // real seconds between the presses
  };
  const Case cases[] = {
      {"SettingsBtn", "ShopBtn", 0.3},  // while the cover closes
      {"ShopBtn", "BackBtn", 0.6},      // as the ball starts to grow
      {"SettingsBtn", "BackBtn", 1.2},  // the ball shrinking, the page just switched
      {"ShopBtn", "BackBtn", 1.6},      // the ball gone, the cover about to open
      {"SettingsBtn", "ShopBtn", 2.0},  // the cover opening
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second + " after " + std::to_string(c.gap));
    MenuManager& mm = open();
    runReal(7);  // the opening wipe is over
    auto ballShows = [&] {
      return mm.Ball->alpha() > 0.05f && mm.Ball->transform().localScale().x > 0.05f;
    };
    auto cover = [&] {
      float least = 1;
      for (Image* w : mm.fadeInObj) least = std::min(least, w->fillAmount());
      return least;
    };
    float coverUnderBall = 1;
    auto watch = [&](double seconds) {
      for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
        app->runFrames(1);
        if (ballShows()) coverUnderBall = std::min(coverUnderBall, cover());
      }
    };
    mm.menuBtn(c.first);
    watch(c.gap);
    mm.menuBtn(c.second);
    watch(6);
    EXPECT_GE(coverUnderBall, 0.4f) << "the ball showed over an opening cover";
    EXPECT_FALSE(ballShows()) << "the ball stayed on screen";
    EXPECT_EQ(cover(), 0.f) << "the cover stayed closed";
  }
}

TEST_F(MenuSceneTest, UnknownButtonNamesAreIgnored) {
  MenuManager& mm = open();
  for (const char* b : {"PlayBtn", "playbtn", "", "ShopBtn ", "HomeBtn"}) mm.menuBtn(b);
  runReal(2.5);
  EXPECT_EQ(mm.openPage(), "Menu");
  EXPECT_TRUE(mm.menuLogo[0]->object().activeSelf());
  EXPECT_EQ(SceneManager::activeSceneName(), "MenuScene");
  for (Image* w : mm.fadeInObj) EXPECT_EQ(w->fillAmount(), 0.f) << "no wipe started";
}

TEST_F(MenuSceneTest, ShopBuysOnlyWithEnoughCoinsAndPutsTheCueInUse) {
  struct Case {
    int coins;
    bool buys;
  };
  for (Case c : {Case{24, false}, Case{25, true}, Case{40, true}}) {
    SCOPED_TRACE(c.coins);
    PlayerPrefs::deleteAll();
    stored::markTutorialStarted();
    stored::setScore(c.coins);
    MenuManager& mm = open();
    mm.menuBtn("ShopBtn");
    runReal(1.05);
    app->runFrames(1);
    ShopManager& sm = shop(mm);
    ASSERT_EQ(sm.cues[1].Price, 25);
    EXPECT_EQ(label(sm.cues[0]), "Used");
    EXPECT_EQ(sm.SelectedCue->parent(), &sm.cues[0].cueObject->transform());
    tap(sm.cues[1].cueObject->transform());
    if (c.buys) {
      EXPECT_EQ(stored::score(), c.coins - 25);
      EXPECT_EQ(sm.moneyTxt->text(), std::to_string(c.coins - 25));
      EXPECT_EQ(PlayerPrefs::getString(stored::kOwnedCues), R"({"list":[1]})");
      EXPECT_EQ(stored::cue(), 1);
      EXPECT_EQ(label(sm.cues[1]), "Used");
      EXPECT_EQ(label(sm.cues[0]), "Owned");
      EXPECT_FALSE(sm.cues[0].isUsed);
      EXPECT_EQ(sm.SelectedCue->parent(), &sm.cues[1].cueObject->transform());
      EXPECT_NEAR(sm.SelectedCue->position().y, sm.cues[1].cueObject->transform().position().y,
                  1e-4f);
    } else {
      EXPECT_TRUE(plays(1, 12));
      runGame(0.5);
      EXPECT_NEAR(sm.InsCoinsTxt->alpha(), 1.f, 1e-3f);
      EXPECT_NEAR(sm.InsCoinsTxt->transform().localPosition().y, 0.f, 0.5f);
      runGame(1.35);
      EXPECT_EQ(sm.InsCoinsTxt->alpha(), 0.f);
      EXPECT_NEAR(sm.InsCoinsTxt->transform().localPosition().y, sm.startedPos, 1e-3f);
      EXPECT_EQ(stored::score(), c.coins);
      EXPECT_EQ(stored::cue(), 0);
      EXPECT_FALSE(PlayerPrefs::hasKey(stored::kOwnedCues));
      EXPECT_EQ(label(sm.cues[1]), "price");
    }
    // Back on the main page the counter shows what is left.
    mm.menuBtn("BackBtn");
    runReal(1.05);
    EXPECT_EQ(mm.scoreTxt->text(), std::to_string(stored::score()));
  }
}

TEST_F(MenuSceneTest, ShopChoosesOwnedCuesDropsUnknownOnesAndTheGameDrawsTheChoice) {
  stored::setScore(7);
  stored::setCue(3);
  PlayerPrefsExtra::SetList(stored::kOwnedCues, {2, 3, 99, -1});
  MenuManager& mm = open();
  mm.menuBtn("ShopBtn");
  runReal(1.05);
  app->runFrames(1);
  ShopManager& sm = shop(mm);
  EXPECT_EQ(sm.ownedCues, (std::vector<std::int32_t>{2, 3}));
  std::vector<std::string> labels;
  for (const cue& c : sm.cues) labels.push_back(label(c));
  EXPECT_EQ(labels, (std::vector<std::string>{"Owned", "price", "Owned", "Used", "price", "price",
                                              "price", "price"}));
  const nlohmann::json j = menuStateJson();
  EXPECT_EQ(j["shop"][3]["label"], "Used");
  EXPECT_EQ(j["shop"][3]["used"], true);
  EXPECT_EQ(j["shop"][4]["label"], std::to_string(sm.cues[4].Price));

  tap(sm.cues[2].cueObject->transform());
  EXPECT_EQ(stored::cue(), 2);
  EXPECT_EQ(stored::score(), 7);
  EXPECT_EQ(label(sm.cues[2]), "Used");
  EXPECT_EQ(label(sm.cues[3]), "Owned");
  tap(sm.cues[2].cueObject->transform());  // already in use: nothing changes
  EXPECT_EQ(stored::cue(), 2);
  EXPECT_EQ(label(sm.cues[2]), "Used");
  sm.shopCue(0);  // cue 0 is owned without being bought
  EXPECT_EQ(stored::cue(), 0);
  EXPECT_EQ(stored::score(), 7);
  EXPECT_EQ(label(sm.cues[2]), "Owned");
  sm.shopCue(2);

  GlobalVariable::gameLevel = 1;
  SceneManager::loadScene("GameScene");
  app->runFrames(2);
  GameController& gc = *GameController::instance;
  EXPECT_EQ(gc.cueSprite->sprite(), gc.cues[2]);
}

// The aiming settings: a tap on a choice stores it and lights it, and the page shows a choice
// stored elsewhere (the pause window) as it stands.
TEST_F(MenuSceneTest, AimingSettingsAreStoredAndLit) {
  MenuManager& mm = open();
  mm.menuBtn("SettingsBtn");
  runReal(1.05);
  const struct {
    const char* row;
    const char* first;
    const char* second;
    bool (*stored)();
  } rows[] = {{"GuideSetting", "GuideClassic", "GuideCuePath", stored::guideCuePath},
              {"WheelSetting", "WheelRight", "WheelLeft", stored::fineTuneLeft}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    const std::string at = std::string("Canvas/SettingPanel/Panel/") + r.row + "/";
    auto lit = [&](const char* b) {
      return SceneObject::find(at + b)->getComponent<Image>()->color().r > 0.9f;
    };
    EXPECT_FALSE(r.stored());
    EXPECT_TRUE(lit(r.first));
    EXPECT_FALSE(lit(r.second));
    tap(at + r.second);
    EXPECT_TRUE(r.stored());
    EXPECT_TRUE(lit(r.second));
    EXPECT_FALSE(lit(r.first));
    tap(at + r.first);
    EXPECT_FALSE(r.stored());
  }
  stored::setGuideCuePath(true);
  app->runFrames(1);
  EXPECT_GT(SceneObject::find("Canvas/SettingPanel/Panel/GuideSetting/GuideCuePath")
                ->getComponent<Image>()
                ->color()
                .r,
            0.9f);
}

TEST_F(MenuSceneTest, TheChosenBackgroundIsStoredPreviewedAndReadByTheGameScene) {
  MenuManager& mm = open();
  mm.menuBtn("SettingsBtn");
  runReal(1.05);
  ChangeBackground& cb = *mm.changeBackground;
  tap("Canvas/SettingPanel/Panel/ChangeBgBtn");
  runGame(0.35);
  ASSERT_TRUE(cb.object().activeSelf());
  EXPECT_NEAR(cb.Popup->transform().localPosition().x, 0.f, 1e-3f);
  tap(*cb.bgTransf[2]);
  EXPECT_EQ(stored::bg(), 2);
  EXPECT_EQ(mm.showBgImg->sprite(), mm.bgImgs[2]);
  runGame(0.2);
  EXPECT_EQ(cb.selectedBg->parent(), cb.bgTransf[2]);
  EXPECT_NEAR(cb.selectedBg->localPosition().x, 0.f, 1e-3f);
  EXPECT_EQ(menuStateJson()["background"], 2);
  // The popup goes back where it waited, each time it is closed.
  for (int i = 0; i < 2; ++i) {
    cb.hide();
    runGame(0.35);
    EXPECT_FALSE(cb.object().activeSelf());
    EXPECT_NEAR(cb.Popup->transform().localPosition().x, cb.startedPos, 1e-3f);
    cb.show();
    runGame(0.35);
  }
  cb.setBg(99);  // no such tile
  EXPECT_EQ(stored::bg(), 2);

  GlobalVariable::gameLevel = 1;
  SceneManager::loadScene("GameScene");
  app->runFrames(2);
  GameController& gc = *GameController::instance;
  EXPECT_EQ(gc.Bg->sharedMaterial(), gc.BgMat[2]);
}

TEST_F(MenuSceneTest, SlidersSetTheServiceAndTheStoreButNotTheHum) {
  stored::setSoundVolume(0.9f);
  stored::setMusicVolume(0.6f);
  MenuManager& mm = open();
  app->runFrames(1);
  const float hum = mm.Electricity->volume();
  EXPECT_NEAR(hum, 0.3f, 1e-5f);
  mm.menuBtn("SettingsBtn");
  runReal(1.05);
  EXPECT_FLOAT_EQ(mm.soundSlider->value(), 0.9f);
  EXPECT_FLOAT_EQ(mm.MusicSlider->value(), 0.6f);
  mm.soundSlider->setValue(0.25f);
  mm.MusicSlider->setValue(0.5f);
  EXPECT_FLOAT_EQ(stored::soundVolume(), 0.25f);
  EXPECT_FLOAT_EQ(stored::musicVolume(), 0.5f);
  EXPECT_FLOAT_EQ(SoundManager::instance->AS[1]->volume(), 0.25f);
  EXPECT_FLOAT_EQ(SoundManager::instance->AS[0]->volume(), 0.5f);
  EXPECT_FLOAT_EQ(mm.Electricity->volume(), hum);
}

// On a fresh store the tutorial starts at full volume, but not over a volume the player chose in
// the settings before the first game.
TEST_F(MenuSceneTest, AVolumeSetBeforeTheFirstGameIsKeptByTheTutorialsStart) {
  PlayerPrefs::deleteKey(stored::kFirstGameRun);
  MenuManager& mm = open();
  runReal(6);
  tap("Canvas/Menu/MenuPanel/SettingsBtn");
  runReal(3);
  ASSERT_EQ(mm.openPage(), "Settings");
  tap(mm.soundSlider->transform());  // the middle of the track
  const float chosen = mm.soundSlider->value();
  ASSERT_NEAR(chosen, 0.5f, 0.05f);
  tap("Canvas/SettingPanel/BackBtn");
  runReal(3);
  tap("Canvas/Menu/MenuPanel/PLayBtn");
  runReal(1);
  ASSERT_EQ(SceneManager::activeSceneName(), "GameScene");
  ASSERT_NE(GameController::instance, nullptr);
  EXPECT_TRUE(GameController::instance->state.firstGameRun) << "the tutorial";
  EXPECT_FLOAT_EQ(stored::soundVolume(), chosen);
  EXPECT_FLOAT_EQ(SoundManager::instance->AS[1]->volume(), chosen);
  EXPECT_FLOAT_EQ(stored::musicVolume(), 1.f) << "never set: full";
}

// At full volume the knob stands half past the track's end; a finger on that half (and above the
// track, where the knob is taller) grabs it like anywhere else.
TEST_F(MenuSceneTest, TheKnobAtFullVolumeCanBeDraggedFromItsOuterHalf) {
  stored::setSoundVolume(1.f);
  MenuManager& mm = open();
  mm.menuBtn("SettingsBtn");
  runReal(1.05);
  Slider& s = *mm.soundSlider;
  ASSERT_FLOAT_EQ(s.value(), 1.f);
  Canvas::forceUpdateCanvases();
  RectTransform& knob = *s.handleRect();
  const Rect r = knob.rect();
  const Mat4 toScreen = Canvas::of(knob.object())->localToScreen(knob.transform());
  const Vec2 grip = toScreen.multiplyPoint({r.max().x - 4, r.max().y - 3, 0}).xy();
  const Rect track = rectOf(s.object()).rect();
  const Vec2 trackEnd = Canvas::of(s.object())
                            ->localToScreen(s.transform())
                            .multiplyPoint({track.max().x, track.max().y, 0})
                            .xy();
  ASSERT_GT(grip.x, trackEnd.x) << "the grip lies past the track's end";
  ASSERT_GT(grip.y, trackEnd.y) << "and above the track";
  Input::get().injectPointerDown(grip);
  app->runFrames(1);
  for (int i = 1; i <= 5; ++i) {
    Input::get().injectPointerMove({grip.x - 30.f * i, grip.y});
    app->runFrames(1);
  }
  Input::get().injectPointerUp({grip.x - 150.f, grip.y});
  app->runFrames(1);
  EXPECT_NEAR(s.value(), 0.5f, 0.02f) << "150 points of a 300-point track";
  EXPECT_NEAR(stored::soundVolume(), s.value(), 1e-6f);
}

TEST_F(MenuSceneTest, SimpleMapBuilderLocksAboveTheReachedLevelAndFlagsIt) {
  stored::setReachLevel(2);
  SceneObject& cv = SceneObject::create("Canvas");
  cv.addComponent<Canvas>();
  rectOf(cv);
  RectTransform& content = createRect("Content", &cv);
  content.place({0, 0.5f}, {2000, 200});
  RectTransform& world = createRect("World", &content.object());
  world.place({0, 0.5f}, {2000, 200});
  for (int i = 0; i < 4; ++i) {
    RectTransform& b = createRect("Button", &world.object());
    b.place({0, 0.5f}, {100, 100}, {600.f + 400 * i, 0});
    b.object().addComponent<Image>();
    b.object().addComponent<Button>();
    createRect("Label", &b.object()).object().addComponent<Text>().setText("?");
  }
  SceneObject& host = SceneObject::create("MManager");
  auto& m = host.addComponent<MManager>();
  m.World = &world.transform();
  m.Locked = Sprite::load("level_locked");
  m.Unlocked = Sprite::load("level_open");
  app->runFrames(2);
  ASSERT_EQ(m.lvlBtn.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    SceneObject& b = m.lvlBtn[static_cast<std::size_t>(i)]->object();
    EXPECT_EQ(b.name(), "Level" + std::to_string(i + 1));
    const bool open = i < 2;
    EXPECT_EQ(b.getComponent<Image>()->sprite(), open ? m.Unlocked : m.Locked);
    EXPECT_EQ(b.getComponent<Image>()->raycastTarget(), open);
    EXPECT_EQ(b.child(0)->getComponent<Text>()->enabled(), open);
  }
  ASSERT_TRUE(m.Avatar);
  EXPECT_EQ(m.Avatar->transform().parent(), &m.lvlBtn[1]->transform());
  // The stored point is the button's place before the content moved left by its x.
  EXPECT_NE(stored::mapX(), 0.f);
  const float inContent =
      uiWorldToLocal(content.transform()).multiplyPoint(m.lvlBtn[1]->transform().position()).x;
  EXPECT_LT(content.anchoredPosition().x, 0.f);
  EXPECT_NEAR(content.anchoredPosition().x, -inContent, 1e-2f);
}

// The play window shows a level's time as the countdown will: a part second counts as a
// whole tick, and long times stop at 99:59.
TEST(MenuSetTime, FormatsMinutesAndSeconds) {
  const std::pair<float, const char*> cases[] = {{0, "00:00"},  {5, "00:05"},   {59.9f, "01:00"},
                                                 {90, "01:30"}, {600, "10:00"}, {6000, "99:59"}};
  for (auto [t, s] : cases) EXPECT_EQ(MenuManager::SetTime(t), s) << t;
}

}  // namespace
}  // namespace p8
