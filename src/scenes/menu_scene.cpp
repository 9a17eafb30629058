/*
 * Builds the menu as one tree of scene objects and stores pointers to its pieces in a single
 * MenuManager, which the button handlers then call. buildMenuScene creates that manager inactive,
 * runs the page builders under one canvas in drawing order, and activates it only when its fields
 * are filled. Handlers hold the manager, play window, shop or picker by reference, so those
 * components must live as long as the buttons. menuStateJson goes the other way: it finds the
 * manager through MenuManager::instance and reads the same widgets without changing them.
 */
#include "scenes/menu_scene.h"

#include <SDL.h>

#include <array>
#include <cmath>
#include <string>

#include "menu/change_background.h"
#include "menu/menu_manager.h"
#include "menu/play_window.h"
#include "menu/shop_manager.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/resources.h"
#include "platform/scenes.h"
#include "platform/ui_canvas.h"
#include "platform/ui_graphic.h"
#include "platform/ui_text.h"
#include "platform/ui_widgets.h"
#include "play/game_content.h"
#include "play/global_variable.h"
#include "play/level.h"
#include "play/notfication_manager.h"
#include "scenes/back_key.h"
#include "scenes/scene_ui.h"
#include "shell/sound_manager.h"
#include "shell/stored_keys.h"
#include "table/flag.h"

namespace p8 {
namespace {

using namespace sceneui;

// The game scene's camera, so world units mean the same in both scenes (64.3 points each).
constexpr float kOrthoSize = 5.6f;

// The cue list of the shop: names as the art draws them, prices rising with the cue.
struct CueOffer {
  const char* name;
  int price;
};
// The index is the cue number: it goes to shopCue and into the sprite names cue_icon_N and cue_N,
// so moving a row gives its name and price to other art. If kCueCount grows without a new row
// here, the extra entry has a null name and a price of 0.
constexpr std::array<CueOffer, content::kCueCount> kCues = {{{"Club", 0},
                                                             {"Ebony", 25},
                                                             {"Ruby", 50},
                                                             {"Neon", 80},
                                                             {"Emerald", 120},
                                                             {"Galaxy", 180},
                                                             {"Tiger", 250},
                                                             {"Royal", 350}}};

constexpr Color kInk{0.24f, 0.13f, 0.03f, 1};
constexpr Color kGreen{0.45f, 0.92f, 0.45f, 1};

// The backdrop every page draws first: the lounge with its lower half darkened.
void backdrop(SceneObject& page) {
  // Created before anything else on the page, so whatever is added later draws over it.
  Image& bg = fullScreen("Backdrop", page, {1, 1, 1, 1});
  bg.setSprite("bg_1");
  bg.setRaycastTarget(true);  // the page below takes no touches
  Image& shade = fullScreen("Shade", page, {0.02f, 0.03f, 0.08f, 0.45f});
  shade.setRaycastTarget(false);
}

// A page: an inactive full-screen object with the backdrop.
SceneObject& page(const std::string& name, SceneObject& canvas) {
  // Pages start inactive. The caller keeps the returned object in the manager, through which it is
  // shown later.
  RectTransform& r = createRect(name, &canvas);
  r.stretch();
  backdrop(r.object());
  r.object().setActive(false);
  return r.object();
}

Button& backButton(SceneObject& parent, MenuManager& mm) {
  return roundButton("BackBtn", parent, "icon_back", {0, 1}, 82, {60, -52},
                     [&mm] { mm.menuBtn(MenuButton::Back); });
}

// A page's title ribbon at the top centre.
void pageTitle(SceneObject& parent, const std::string& s) {
  Image& ribbon = image("Ribbon", parent, "ui/Pill", {0.5f, 1}, {440, 78}, {0, -14}, kGold);
  text("Title", ribbon.object(), s, 40, {0.5f, 0.5f}, {440, 78}, {0, 2}, TextAnchor::MiddleCenter,
       true, kInk);
}

// A wide button with a label (the play window's start button).
Button& wideButton(const std::string& name, SceneObject& parent, std::string_view face,
                   const std::string& label, Vec2 size, Vec2 pos, std::function<void()> onClick) {
  // Anchored at the bottom centre of the parent. A caller that wants another corner calls place()
  // on the returned button, as the settings page does.
  Image& img = image(name, parent, face, {0.5f, 0}, size, pos);
  img.setType(ImageType::Sliced);
  img.setRaycastTarget(true);
  // The label size follows the button's height: the 92-point PLAY button gets 40, the 80-point
  // CHANGE button gets 32.
  text("Label", img.object(), label, size.y > 85 ? 40 : 32, {0.5f, 0.5f}, size, {0, 4});
  auto& b = img.object().addComponent<Button>();
  // The callback is moved into the listener, which owns it from then on, so callers can pass a
  // temporary lambda. What that lambda captures by reference must still outlive the button.
  b.onClick.addListener([fn = std::move(onClick)] { fn(); });
  return b;
}

// Builder of the "Flag" prefab. The root is a 10-point box that marks the flag's spot, and the
// picture hangs off it at {24, 80}.
SceneObject& buildFlag(SceneObject* parent) {
  RectTransform& r = createRect("Flag", parent);
  r.place({0.5f, 0.5f}, {10, 10});
  // The pole stands on the button's upper rim.
  // The pole bobs on its own so the flag's jump between levels moves the root undisturbed.
  image("Pole", r.object(), "flag", {0.5f, 0.5f}, {86, 86}, {24, 80}).object().addComponent<Flag>();
  return r.object();
}

// ------------------------------------------------------------------------------ pages

void buildMainPage(MenuManager& mm, SceneObject& canvas, int levels) {
  RectTransform& root = createRect("Menu", &canvas);
  root.stretch();
  mm.Menu = &root.object();

  RectTransform& panel = createRect("MenuPanel", &root.object());
  panel.stretch();
  SceneObject& po = panel.object();
  backdrop(po);
  mm.menuPanel = &po;
  // A warm glow behind the title and the play button.
  image("Glow", po, "glow", {0.5f, 0.5f}, {1100, 700}, {0, 40}, {1, 0.75f, 0.35f, 0.22f});

  // The picture itself is the button, so it has to be a raycast target to receive touches.
  Image& play = image("PLayBtn", po, "icon_play", {0.5f, 0.5f}, {190, 190}, {0, -90});
  play.setRaycastTarget(true);
  play.material().shader = ShaderKind::Shine;
  play.object().addComponent<Button>().onClick.addListener([&mm] { mm.menuBtn(MenuButton::Play); });
  // At scale zero the button can't be seen; it appears when the scale is raised through
  // mm.playBtn. The three bottom buttons start the same way.
  play.transform().setLocalScale({0, 0, 0});
  mm.playBtn = &play.transform();
  mm.btnMat.push_back(&play);

  const char* icons[3] = {"icon_settings", "icon_shop", "icon_privacy"};
  const float xs[3] = {-140, 0, 140};
  // The index ties together icon, x offset, name and handler, so a fourth button needs an entry in
  // each array, its own handler branch and a higher loop bound. Without a branch, fn stays empty.
  for (int i = 0; i < 3; ++i) {
    std::function<void()> fn;
    if (i == 0) fn = [&mm] { mm.menuBtn(MenuButton::Settings); };
    if (i == 1) fn = [&mm] { mm.menuBtn(MenuButton::Shop); };
    if (i == 2) fn = [&mm] { mm.showPrivacy(); };
    const char* names[3] = {"SettingsBtn", "ShopBtn", "PrivacyBtn"};
    Button& b = roundButton(names[i], po, icons[i], {0.5f, 0}, 96, {xs[i], 70}, fn);
    b.transform().setLocalScale({0, 0, 0});
    mm.bottomBtn.push_back(&b.transform());
  }

  // The title group slides in from the left, then its words from the right and its ball from
  // the left; the opening animation gives their end x in world units.
  const float off = 24.f;  // world units: well off the screen
  // It lives in the button panel, so a title shown again by Back never shows over another page.
  RectTransform& group = node("Title", po, {0.5f, 0.5f}, {900, 300}, {0, 170});
  // World positions are set parent first, because moving the group later would carry its children
  // along. The group starts at x -24, the words at +24 and the ball at -48, which puts the words
  // 48 units right of the group and the ball 24 units left of it. At 64.3 points a unit, 24 units
  // are about 1543 points.
  group.transform().setPosition({-off, group.transform().position().y, 0});
  // menuLogo is filled in the order group, words, ball. A piece inserted between them shifts the
  // index of those after it.
  mm.menuLogo.push_back(&group.transform());
  text("Tagline", group.object(), std::to_string(levels) + " LEVELS OF EIGHT-BALL", 24,
       {0.5f, 0.5f}, {600, 34}, {40, -112}, TextAnchor::MiddleCenter, true,
       {1, 0.93f, 0.75f, 0.9f});
  // The words sit a little right of their piece's centre so the ball beside them clears the P.
  RectTransform& wordsPiece = node("WordsPiece", group.object(), {0.5f, 0.5f}, {456, 192});
  Image& words =
      image("Words", wordsPiece.object(), "logo_title", {0.5f, 0.5f}, {456, 192}, {36, 0});
  // The shine needs the Image, so btnMat gets the words picture, while menuLogo gets the piece
  // around it that slides.
  words.material().shader = ShaderKind::Shine;
  wordsPiece.transform().setPosition({off, wordsPiece.transform().position().y, 0});
  Image& ball = image("Ball", group.object(), "logo_ball", {0.5f, 0.5f}, {180, 180}, {0, 6});
  ball.transform().setPosition({-2 * off, ball.transform().position().y, 0});
  mm.menuLogo.push_back(&wordsPiece.transform());
  mm.menuLogo.push_back(&ball.transform());
  mm.btnMat.push_back(&words);
}

void buildMapPage(MenuManager& mm, SceneObject& canvas, int levels) {
  SceneObject& mp = page("MapPanel", canvas);
  mm.mapPanel = &mp;

  // The strip is one margin at each end plus a step between neighbours: 10 levels give 380 + 9 *
  // 190 = 2090 points. With no levels both loops below are skipped and the map stays empty.
  const float step = 190, pad = 190;
  // The strip's backing is clear: drags anywhere on it scroll the map.
  auto& scroll = scrollList("Map", mp, {1280, 560}, {0, -30}, pad * 2 + step * float(levels - 1),
                            false, {0, 0, 0, 0});
  RectTransform& content = *scroll.content();
  mm.Mp = &scroll;
  mm.locked = Sprite::load("level_locked");
  mm.Unlocked = Sprite::load("level_open");

  // Centre of the level with zero-based index i, on a sine path around y -10. Level 1 is at {190,
  // -10} and level 2 at about {380, 80}. The index is a float so that the dots can ask for points
  // between two levels.
  auto at = [&](float i) { return Vec2{pad + step * i, 120.f * std::sin(i * 0.85f) - 10.f}; };
  // The path first, so the buttons draw over it.
  for (int i = 0; i + 1 < levels; ++i)
    for (int d = 1; d <= 3; ++d) {
      // Three dots at 0.3, 0.5 and 0.7 of the way to the next level, which keeps them off the
      // middle of both buttons. Between levels 1 and 2 they are at x 247, 285 and 323. The outer
      // loop stops one level early, as nothing follows the last.
      const Vec2 p = at(float(i) + 0.3f + 0.2f * float(d - 1));
      image("Dot", content.object(), "map_dot", {0, 0.5f}, {18, 18}, p, {1, 0.9f, 0.6f, 0.75f});
    }
  for (int i = 0; i < levels; ++i) {
    const int n = i + 1;
    Image& face = image("Level" + std::to_string(n), content.object(), "level_locked", {0, 0.5f},
                        {132, 132}, at(float(i)));
    face.rectTransform().setPivot({0.5f, 0.5f});  // the flag and the coins start at its centre
    auto& btn = face.object().addComponent<Button>();
    // Each level starts locked: locked picture, dead button, number and stars hidden. No click
    // listener is added here; the button is handed over in mm.level. menuStateJson takes an
    // interactable button to mean an open level.
    btn.setInteractable(false);
    Text& num = text("Num", face.object(), std::to_string(n), 54, {0.5f, 0.5f}, {120, 70}, {0, 4});
    num.outlineColor = {0.05f, 0.15f, 0.4f, 0.8f};
    num.object().setActive(false);
    RectTransform& stars = node("Stars", face.object(), {0.5f, 0.5f}, {130, 40}, {0, -70});
    for (int s = 0; s < 3; ++s)
      image("Star", stars.object(), "star_small", {0.5f, 0.5f},
            {s == 1 ? 42.f : 36.f, s == 1 ? 42.f : 36.f}, {float(s - 1) * 38, s == 1 ? -6.f : 0.f});
    // The three stars show or hide together through this container, which is why menuStateJson
    // reports either 3 or 0.
    stars.object().setActive(false);
    // Entries go in by level number, so level n is at index n - 1. The pointers refer to
    // components owned by the scene objects, not by this list.
    mm.level.push_back({n, &num, &face, &btn, &stars.object()});
  }

  // Added after the scrolling strip, so the back button, the title and the corner buttons stay
  // above it and don't scroll.
  backButton(mp, mm);
  pageTitle(mp, "SELECT LEVEL");
  roundButton("SettingsBtn", mp, "icon_settings", {1, 0}, 84, {-160, 56},
              [&mm] { mm.menuBtn(MenuButton::Settings); });
  roundButton("ShopBtn", mp, "icon_shop", {1, 0}, 84, {-60, 56},
              [&mm] { mm.menuBtn(MenuButton::Shop); });
}

void buildPlayWindow(MenuManager& mm, SceneObject& canvas) {
  SceneObject& w = windowRoot("PlayWindow", canvas);
  auto& pw = w.addComponent<PlayWindow>();
  // Kept also because the fade that covers this window doesn't exist yet; buildMenuScene sets it
  // through this pointer once the wipe is built.
  mm.playWindow = &pw;
  Image& p = panel("Popup", w, {560, 480}, {0, -30});
  SceneObject& po = p.object();
  auto& group = po.addComponent<CanvasGroup>();
  // The popup starts both transparent and at scale zero, so showing it means restoring alpha and
  // scale alike.
  group.setAlpha(0);
  po.transform().setLocalScale({0, 0, 0});
  pw.Popup = &group;
  pw.levelTxt = &title(po, "Level : 1", 34, 40);
  pw.WinStar = Sprite::load("star_full");
  pw.EmptyStar = Sprite::load("star_empty");
  // Offsets and sizes of the left, middle and right star; the middle one is 20 points higher and
  // 22 points larger.
  const float sx[3] = {-130, 0, 130}, sy[3] = {110, 130, 110}, ss[3] = {96, 118, 96};
  for (int i = 0; i < 3; ++i)
    pw.PlayWindowStars.push_back(&image("Star" + std::to_string(i), po, "star_empty", {0.5f, 0.5f},
                                        {ss[i], ss[i]}, {sx[i], sy[i]}));
  Image& row = image("Info", po, "ui/Inset", {0.5f, 0.5f}, {440, 90}, {0, -10}, kWell);
  image("TimeIcon", row.object(), "timer", {0.5f, 0.5f}, {58, 58}, {-170, 0});
  // The time and the ball count here, like the level title above, are placeholders to be replaced
  // through the pointers kept in pw.
  pw.Time = &text("Time", row.object(), "00:00", 38, {0.5f, 0.5f}, {140, 50}, {-75, 0});
  image("BallsIcon", row.object(), "ui_ball_8", {0.5f, 0.5f}, {56, 56}, {60, 0});
  pw.Balls = &text("Balls", row.object(), "X0", 38, {0.5f, 0.5f}, {120, 50}, {150, 0});
  Button& start = wideButton("StartGameBtn", po, "button_green", "PLAY", {260, 92}, {0, 34},
                             [&pw] { pw.hide(true); });
  // The start button has its own zero scale inside the popup's, so growing the popup alone doesn't
  // reveal it.
  start.transform().setLocalScale({0, 0, 0});
  pw.startGameBtn = &start;
  // Closes with hide(false), where the PLAY button calls hide(true); that flag is what tells the
  // two ways out apart.
  roundButton("CloseBtn", po, "icon_close", {1, 1}, 72, {-16, -16}, [&pw] { pw.hide(false); });
}

// Must run after buildSettingsPage if a choice is to show in its preview: the tile handler skips
// the preview while mm.showBgImg is null. The picker is returned so that the CHANGE button can be
// wired to it.
ChangeBackground& buildPicker(MenuManager& mm, SceneObject& canvas) {
  SceneObject& w = windowRoot("ChangeBackground", canvas);
  auto& cb = w.addComponent<ChangeBackground>();
  mm.changeBackground = &cb;
  Image& p = panel("Popup", w, {1000, 400});
  SceneObject& po = p.object();
  auto& group = po.addComponent<CanvasGroup>();
  group.setAlpha(0);
  p.rectTransform().setAnchoredPosition({-1400, 0});  // waits off to the left
  cb.Popup = &group;
  title(po, "TABLE", 34);
  // Tiles are 282 points apart after a 26-point margin, so their centres are at x 154, 436, 718
  // and so on. The content width adds one more gap to close the right end.
  const float tileW = 256, gap = 26;
  const int n = content::kBackgroundCount;
  auto& scroll = scrollList("Scroll", po, {920, 220}, {0, -20}, n * (tileW + gap) + gap, false);
  mm.bgScroll = &scroll;
  RectTransform& content = *scroll.content();
  for (int i = 0; i < n; ++i) {
    const std::string tex = "bg_preview_" + std::to_string(i);
    // Pushed once per tile, so bgImgs, bgTransf and the stored background number share one index.
    mm.bgImgs.push_back(Sprite::load(tex));
    Button& b = roundButton("Bg" + std::to_string(i), content.object(), tex, {0, 0.5f}, tileW,
                            {gap + tileW / 2 + i * (tileW + gap), 0}, [&mm, &cb, i] {
                              cb.setBg(i);
                              // The settings page behind shows the new choice at once.
                              if (mm.showBgImg && i < static_cast<int>(mm.bgImgs.size()))
                                mm.showBgImg->setSprite(mm.bgImgs[static_cast<std::size_t>(i)]);
                            });
    // roundButton takes a single size and makes a 256-point square, so the tile is cut to the
    // preview's 256 by 144 afterwards.
    rectOf(b.object()).setSizeDelta({tileW, 144});
    rectOf(b.object()).setPivot({0.5f, 0.5f});  // the marker slides to the tile's centre
    cb.bgTransf.push_back(&b.transform());
  }
  // A stored number outside the list falls back to the first tile, since it is used as an index
  // just below. That needs at least one background.
  int chosen = stored::bg();
  if (chosen < 0 || chosen >= n) chosen = 0;
  // The marker is created as a child of the chosen tile, so it starts on it without a position of
  // its own.
  Image& sel = image("Selected", cb.bgTransf[static_cast<std::size_t>(chosen)]->object(),
                     "select_frame", {0.5f, 0.5f}, {288, 176});
  image("Check", sel.object(), "check_badge", {1, 1}, {56, 56}, {8, 8});
  cb.selectedBg = &sel.transform();
  roundButton("CloseBtn", po, "icon_close", {1, 1}, 72, {-16, -16}, [&cb] { cb.hide(); });
  return cb;
}

// Returns the button that opens the background picker (built later, over the page).
Button& buildSettingsPage(MenuManager& mm, SceneObject& canvas) {
  SceneObject& sp = page("SettingPanel", canvas);
  mm.settingPanel = &sp;
  backButton(sp, mm);
  pageTitle(sp, "SETTINGS");
  Image& p = panel("Panel", sp, {760, 600}, {0, -46});
  SceneObject& po = p.object();
  image("SoundIcon", po, "icon_sound", {0, 1}, {76, 76}, {70, -40});
  text("SoundLabel", po, "Sound", 32, {0, 1}, {160, 44}, {190, -56}, TextAnchor::MiddleLeft);
  mm.soundSlider = &slider("SoundSlider", po, {0, 0}, {0.35f, 0.8f, 0.45f, 1});
  // place() sets the final anchor, size and offset, so the {0, 0} given to the slider isn't where
  // it ends up.
  rectOf(mm.soundSlider->object()).place({0, 1}, {300, 26}, {360, -65});
  image("MusicIcon", po, "icon_music", {0, 1}, {76, 76}, {70, -130});
  text("MusicLabel", po, "Music", 32, {0, 1}, {160, 44}, {190, -146}, TextAnchor::MiddleLeft);
  mm.MusicSlider = &slider("MusicSlider", po, {0, 0}, {0.6f, 0.45f, 0.95f, 1});
  rectOf(mm.MusicSlider->object()).place({0, 1}, {300, 26}, {360, -155});
  // The volume setters take no argument, so the value sent with the event is dropped. The
  // listeners are added after both slider pointers are stored in the manager.
  mm.soundSlider->onValueChanged.addListener([&mm](float) { mm.setSoundVolume(); });
  mm.MusicSlider->onValueChanged.addListener([&mm](float) { mm.setMusicVolume(); });

  text("TableLabel", po, "Table", 32, {0, 1}, {160, 44}, {70, -263}, TextAnchor::MiddleLeft);
  // Shows background 0 until another sprite is set through mm.showBgImg, as a tap on a picker tile
  // does.
  Image& preview = image("BgPreview", po, "bg_preview_0", {0, 1}, {224, 126}, {230, -222});
  preview.setDropShadow({0, 0, 0, 0.4f}, {0, -6}, 18);
  mm.showBgImg = &preview;
  // The callback is empty because the picker isn't built yet. buildMenuScene adds the real
  // listener to the returned button.
  Button& change = wideButton("ChangeBgBtn", po, "button_blue", "CHANGE", {230, 80}, {}, [] {});
  rectOf(change.object()).place({0, 1}, {230, 80}, {500, -245});
  aimSettings(po, {0, 1}, {70, -366}, 30, 160, {150, 330}, 52, 12);

  Image& privacy = image("PrivacyBtn", po, "icon_privacy", {0, 0}, {60, 60}, {70, 36});
  privacy.setRaycastTarget(true);
  privacy.object().addComponent<Button>().onClick.addListener([&mm] { mm.showPrivacy(); });
  text("PrivacyLabel", po, "Privacy policy", 26, {0, 0}, {260, 40}, {146, 46},
       TextAnchor::MiddleLeft, false, {0.8f, 0.85f, 1, 1});
  return change;
}

void buildShopPage(MenuManager& mm, SceneObject& canvas) {
  SceneObject& shop = page("ShopPanel", canvas);
  mm.shopPanel = &shop;
  // The shop's controller sits on the page object itself, where menuStateJson looks it up with
  // getComponent on mm.shopPanel.
  auto& sm = shop.addComponent<ShopManager>();
  backButton(shop, mm);
  pageTitle(shop, "CUE SHOP");

  // The shop's own coin counter, where the menu's sits on the other pages.
  Image& bank =
      image("Coins", shop, "ui/Pill", {1, 1}, {230, 66}, {-24, -26}, {0.04f, 0.06f, 0.12f, 0.85f});
  image("CoinIcon", bank.object(), "coin", {0, 0.5f}, {58, 58}, {6, 0});
  sm.moneyTxt =
      &text("Money", bank.object(), "0", 36, {0, 0.5f}, {150, 50}, {72, 0}, TextAnchor::MiddleLeft);

  // Rows are 138 points apart below a 14-point margin, so the tile centres are at y -76, -214,
  // -352 and so on, downwards from the top of the content.
  const float rowH = 124, gap = 14;
  auto& scroll = scrollList("Scroll", shop, {960, 540}, {0, -70},
                            content::kCueCount * (rowH + gap) + gap, true);
  sm.shopScroll = &scroll;
  RectTransform& content = *scroll.content();

  for (int k = 0; k < content::kCueCount; ++k) {
    const CueOffer& offer = kCues[static_cast<std::size_t>(k)];
    Image& tile = image("Cue" + std::to_string(k), content.object(), "ui/Panel", {0.5f, 1},
                        {900, rowH}, {0, -gap - rowH / 2 - k * (rowH + gap)}, kPanelLight);
    tile.rectTransform().setPivot({0.5f, 0.5f});  // the marker goes to the tile's centre
    tile.setRaycastTarget(true);
    // The whole tile is the button, whether the cue shows a price or a label, so shopCue has to
    // tell those cases apart. k is captured by value because the loop variable is gone by the time
    // of a tap.
    tile.object().addComponent<Button>().onClick.addListener([&sm, k] { sm.shopCue(k); });
    SceneObject& t = tile.object();
    image("Art", t, "cue_icon_" + std::to_string(k), {0, 0.5f}, {112, 112}, {70, 0});
    Image& stick = image("Stick", t, "cue_" + std::to_string(k), {0, 0.5f}, {380, 14}, {200, -22});
    stick.setDropShadow({0, 0, 0, 0.35f}, {0, -4}, 8);
    text("Name", t, offer.name, 38, {0, 0.5f}, {300, 50}, {200, 20}, TextAnchor::MiddleLeft);

    Image& price = image("Price", t, "button_yellow", {1, 0.5f}, {200, 76}, {-90, 0});
    price.setType(ImageType::Sliced);
    image("Coin", price.object(), "coin", {0, 0.5f}, {50, 50}, {18, 2});
    Text& priceTxt = text("Amount", price.object(), std::to_string(offer.price), 36, {0, 0.5f},
                          {110, 50}, {76, 4}, TextAnchor::MiddleCenter, true, kInk);
    // Shares its spot with the price button, so only one of the two should be active. It starts
    // hidden, leaving the price on show.
    Text& label = text("Label", t, "Owned", 36, {1, 0.5f}, {200, 60}, {-90, 0},
                       TextAnchor::MiddleCenter, true, kGreen);
    label.object().setActive(false);
    // The list stores a copy of the entry, so priceTxt must be set before push_back; setting it on
    // the local afterwards would not reach the shop. The copy still points at the same scene
    // objects.
    cue entry(&t, k, &price.object(), &label.object(), offer.price, false, false);
    entry.priceTxt = &priceTxt;
    sm.cues.push_back(entry);
    sm.cueObjs.push_back(&t);
  }
  // The marker: a gold frame round the tile in use with a tick at its left end.
  RectTransform& marker = node("SelectedCue", content.object(), {0.5f, 1}, {10, 10});
  // 12 points larger than the tile in both directions, so a 6-point rim shows on every side. The
  // marker is made after the tiles and therefore draws over them.
  image("Frame", marker.object(), "ui/Frame", {0.5f, 0.5f}, {912, rowH + 12}, {}, kGold);
  image("Check", marker.object(), "check_badge", {0.5f, 0.5f}, {60, 60}, {-440, 40});
  sm.SelectedCue = &marker.transform();

  // The insufficient-coins banner waits above the screen and drops in under the title.
  RectTransform& holder = node("BannerHolder", shop, {0.5f, 1}, {10, 10}, {0, -140});
  // The holder is 140 points below the top edge and the banner 300 above the holder, which leaves
  // it about 160 points above the screen. Moving it to y 0 brings it to the holder's place.
  Image& banner = image("InsufficientCoins", holder.object(), "ui/Pill", {0.5f, 0.5f}, {560, 96},
                        {0, 300}, {0.86f, 0.2f, 0.24f, 0.97f});
  banner.setDropShadow({0, 0, 0, 0.4f}, {0, -6}, 20);
  auto& bannerGroup = banner.object().addComponent<CanvasGroup>();
  bannerGroup.setAlpha(0);
  // Even while shown, the banner lets touches through to the shop beneath it.
  bannerGroup.setBlocksRaycasts(false);
  image("Coin", banner.object(), "coin", {0, 0.5f}, {64, 64}, {24, 0});
  text("Message", banner.object(), "Not enough coins!", 34, {0, 0.5f}, {440, 56}, {100, 0},
       TextAnchor::MiddleLeft);
  sm.InsCoinsTxt = &bannerGroup;
}

// The coin counter (top right) over the main page and the map, and the flying-coin template.
void buildCounter(MenuManager& mm, SceneObject& canvas) {
  Image& bank = image("Coins", canvas, "ui/Pill", {1, 1}, {230, 66}, {-24, -26},
                      {0.04f, 0.06f, 0.12f, 0.85f});
  Image& icon = image("CoinIcon", bank.object(), "coin", {0, 0.5f}, {58, 58}, {6, 0});
  // The icon's transform, not the whole pill, is handed to the manager as the place of the
  // counter's coin.
  mm.coinsTransform = &icon.transform();
  mm.scoreTxt =
      &text("Score", bank.object(), "0", 36, {0, 0.5f}, {150, 50}, {72, 0}, TextAnchor::MiddleLeft);
}

void buildFlyingCoins(MenuManager& mm, SceneObject& canvas) {
  RectTransform& coins = node("FlyingCoins", canvas, {0.5f, 0.5f}, {10, 10});
  mm.coinsParent = &coins.transform();
  // A coin with its "+1" beside it, flying free (no backing: the counter is its target).
  RectTransform& root = node("Coin", coins.object(), {0.5f, 0.5f}, {60, 60});
  SceneObject& t = root.object();
  // The template is hidden three ways: alpha 0, scale 0 and, at the end, inactive. A copy shows
  // only when all three are undone.
  t.addComponent<CanvasGroup>().setAlpha(0);
  t.transform().setLocalScale({0, 0, 0});
  Image& icon = image("Icon", t, "coin", {0.5f, 0.5f}, {58, 58});
  icon.setDropShadow({0, 0, 0, 0.35f}, {0, -5}, 14);
  Text& plus = text("Message", t, "+1", 30, {0.5f, 0.5f}, {70, 40}, {50, 16});
  plus.outlineColor = {0.35f, 0.2f, 0.02f, 0.9f};
  plus.setColor(kGold);
  auto& nm = t.addComponent<NotficationManager>();
  nm.Message = &plus;
  nm.icon = &icon;
  // The order matters to code that picks an icon by index: 0 is the heart, 1 is the coin.
  nm.NotficationIcons = {Sprite::load("heart"), Sprite::load("coin")};
  nm.notSounds = {AudioClip::load("coin")};
  t.addComponent<AudioSource>();
  t.setActive(false);
  mm.messageObj = &nm;
}

}  // namespace

void buildMenuScene() {
  SoundManager::ensure();
  SceneObject& mmObj = SceneObject::create("MenuManager");
  // Held inactive so that its components don't start while the manager's fields are still null.
  // Everything down to the last setActive(true) relies on this.
  mmObj.setActive(false);
  auto& mm = mmObj.addComponent<MenuManager>();
  mmObj.addComponent<MenuBackKey>().mm = &mm;
  mm.privacyUrl = std::string(content::kPrivacyPolicyUrl);
  auto& hum = mmObj.addComponent<AudioSource>(AudioClip::load("electric_hum"), 0.f, true);
  // The object is still inactive here, so playing on awake waits for the activation at the end of
  // the build.
  hum.setPlayOnAwake(true);
  mm.Electricity = &hum;

  SceneObject& camObj = SceneObject::create("Main Camera");
  camObj.transform().setPosition({0, 0, -10});
  camObj.setTag("MainCamera");
  auto& cam = camObj.addComponent<Camera>();
  cam.setOrthographicSize(kOrthoSize);
  cam.setBackgroundColor({0.03f, 0.04f, 0.08f, 1});
  mm.cam = &cam;

  // Counted once and given to both pages, so the tagline and the number of map buttons agree. Zero
  // is allowed; the log line is skipped when the data directory itself is unusable, as the missing
  // levels are then no separate finding.
  const int levels = countLevelFiles();
  if (levels == 0 && !Resources::dataDirUnusable())
    SDL_Log("MenuScene: no level files under Levels/; the map is empty");

  SceneObject& cvObj = SceneObject::create("Canvas");
  cvObj.addComponent<Canvas>().setSortingOrder(0);
  rectOf(cvObj);
  // Drawing order: the map under the main page (Play opens it a second before the main page
  // goes), the counter over both, the settings and shop pages over the counter.
  buildMapPage(mm, cvObj, levels);
  buildMainPage(mm, cvObj, levels);
  buildCounter(mm, cvObj);
  Button& changeBg = buildSettingsPage(mm, cvObj);
  buildShopPage(mm, cvObj);
  buildPlayWindow(mm, cvObj);
  ChangeBackground& picker = buildPicker(mm, cvObj);
  // The picker opens on the chosen background.
  changeBg.onClick.addListener([&mm, &picker] {
    picker.show();
    // Here a stored number outside the list just leaves the scroll where it is, while buildPicker
    // marks tile 0 for it.
    const int bg = stored::bg();
    if (bg >= 0 && bg < static_cast<int>(picker.bgTransf.size()))
      mm.SnapTo(rectOf(picker.bgTransf[static_cast<std::size_t>(bg)]->object()));
  });
  buildFlyingCoins(mm, cvObj);
  // Not while a page changes or the coins of a win fly in.
  noticeToasts(cvObj, [&mm] { return !mm.state().wipeRunning && !GlobalVariable::gameIsWin; });
  // Built last on the canvas, so the wipe and the fade cover the pages, windows, coins and toasts.
  const Wipe cover = wipe(cvObj);
  mm.fadeInObj = cover.fills;
  mm.Ball = cover.ball;
  mm.fade = cover.fade;
  if (mm.playWindow) mm.playWindow->cover = cover.fade;

  // From here the components run, with each page, window and cover already in place.
  mmObj.setActive(true);
}

void registerMenuScene() {
  SceneManager::registerScene("MenuScene", [] { buildMenuScene(); });
  // Registered by name, so the flag can be made on request; buildMenuScene itself creates none.
  Prefabs::add("Flag", buildFlag);
}

}  // namespace p8

namespace p8 {

// Each pointer is tested before use, so a partly wired menu gives null, false or an empty list for
// the missing piece.
nlohmann::json menuStateJson() {
  using nlohmann::json;
  MenuManager* mm = MenuManager::instance;
  if (!mm) return nullptr;
  json j;
  j["page"] = mm->openPage();
  // The number comes from the manager's state as a string, not from the text on screen; the text
  // pointer only decides between a value and null.
  j["coins"] = mm->scoreTxt ? json(std::to_string(mm->state().coinsShown)) : json();
  json levels = json::array();
  for (const MapLevel& e : mm->level) {
    const bool open = e.levelBtn && e.levelBtn->interactable();
    const bool stars = e.starContainer && e.starContainer->activeSelf();
    // The array's size before the push gives the one-based level number: the first entry is 1.
    levels.push_back({{"level", levels.size() + 1},
                      {"state", open ? "open" : "locked"},
                      {"stars", stars ? 3 : 0}});
  }
  j["levels"] = levels;
  j["flagLevel"] = mm->flagLevel();
  json tiles = json::array();
  if (ShopManager* shop = mm->shopPanel ? mm->shopPanel->getComponent<ShopManager>() : nullptr) {
    for (const cue& c : shop->cues) {
      Text* label = c.Txt3 ? c.Txt3->getComponent<Text>() : nullptr;
      // An active label wins, for example "Owned"; otherwise the tile reports its price, so a
      // hidden label's text never leaks into the result.
      const bool labelled = c.Txt3 && c.Txt3->activeSelf() && label;
      tiles.push_back({{"cue", c.cueNumb},
                       {"label", labelled ? label->text() : std::to_string(c.Price)},
                       {"used", c.isUsed}});
    }
  }
  j["shop"] = tiles;
  j["cueInUse"] = stored::cue();
  j["background"] = stored::bg();
  j["playWindowOpen"] = mm->playWindow && mm->playWindow->object().activeSelf();
  return j;
}

}  // namespace p8
