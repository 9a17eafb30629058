// The game scene's four windows (pause, win, lose, background picker) with the result windows'
// effects.
#include <algorithm>

#include "platform/ads.h"
#include "platform/particles.h"
#include "platform/sprite.h"
#include "platform/ui_canvas.h"
#include "platform/ui_graphic.h"
#include "platform/ui_text.h"
#include "platform/ui_widgets.h"
#include "play/game_content.h"
#include "play/game_controller.h"
#include "scenes/game_scene_parts.h"
#include "scenes/scene_ui.h"

namespace p8::gamescene {
namespace {

using namespace sceneui;

// everything in the scene.
constexpr int kEffectsOrder = 1;

// The canvas has sorting order 0, so an order above 0 draws the effects over the windows, and one
// below the house ads keeps them from covering an ad.
static_assert(kEffectsOrder > 0 && kEffectsOrder < HouseAds::kSortingOrder);

// ------------------------------------------------------------------------------ effects

MaterialRef effectMaterial(std::string_view tex, bool additive) {
  // Additive blending only brightens what is behind it, which suits the glow and the star bursts.
  // Confetti and smoke use the sprite shader, because the smoke's dark greys would lighten the
  // picture if they were added to it.
  auto m = Material::create(additive ? ShaderKind::Additive : ShaderKind::Sprite, std::string(tex));
  m->mainTexture = Texture::load(tex);
  return m;
}

// Places an effect at a point of the design frame and leaves it at rest. The object is inactive
// and playOnAwake is off whatever the settings passed in say, so activating the object is not
// enough: the system must also be told to play.
ParticleSystem& effect(const std::string& name, SceneObject* parent, Vec2 screen,
                       ParticleSettings s, std::string_view tex, bool additive) {
  SceneObject& o = SceneObject::create(name, parent);
  const Vec2 w = screenToWorld(screen);
  o.transform().setPosition({w.x, w.y, -1});
  s.playOnAwake = false;
  auto& p = o.addComponent<ParticleSystem>(std::move(s));
  p.setSharedMaterial(effectMaterial(tex, additive));
  p.setSortingLayerName("UI");
  p.setSortingOrder(kEffectsOrder);
  o.setActive(false);
  return p;
}

ParticleSettings confetti() {
  ParticleSettings s;
  // The duration limits how long particles are emitted, not how long they are seen: pieces born in
  // these 0.4 seconds stay for 2.2 to 3.2 seconds.
  s.duration = 0.4f;
  s.startLifetime = {2.2f, 3.2f};
  s.startSpeed = {5.f, 11.f};
  s.startSize = {0.16f, 0.28f};
  s.startRotation = {0, 360};
  s.angularVelocity = {-360, 360};
  s.palette = {{1, 0.3f, 0.35f, 1},
               {1, 0.85f, 0.2f, 1},
               {0.3f, 0.8f, 1, 1},
               {0.5f, 1, 0.45f, 1},
               {0.85f, 0.45f, 1, 1}};
  s.gravity = {0, -9.f, 0};
  s.drag = 0.9f;
  s.flutter = 1.6f;
  s.aspect = 0.55f;
  s.bursts = {{0.f, 70, 1, 0.5f}};
  s.shape = EmitShape::Cone;
  s.coneAngle = 35;
  s.radial = false;
  // Keys are fractions of a particle's life. A piece living 2.2 seconds stays opaque until 1.76
  // and fades out over the last 0.44, so none vanishes abruptly.
  s.colorOverLife.keys = {{0, {1, 1, 1, 1}}, {0.8f, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
  return s;
}

ParticleSettings starBurst() {
  ParticleSettings s;
  s.duration = 0.3f;
  s.startLifetime = {0.6f, 1.1f};
  s.startSpeed = {2.f, 5.f};
  s.startSize = {0.12f, 0.3f};
  s.startRotation = {0, 360};
  s.angularVelocity = {-200, 200};
  s.startColorA = {1, 0.9f, 0.4f, 1};
  s.startColorB = {1, 1, 0.8f, 1};
  s.drag = 1.5f;
  s.bursts = {{0.f, 28, 1, 0.5f}};
  s.shape = EmitShape::Circle;
  s.radius = 0.2f;
  // Each star shrinks to a fifth of its size while it fades, so one born at 0.3 ends at 0.06.
  s.sizeOverLife.keys = {{0, 1}, {1, 0.2f}};
  s.colorOverLife.keys = {{0, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
  return s;
}

ParticleSettings glow() {
  ParticleSettings s;
  s.loop = true;
  s.duration = 1;
  s.startLifetime = {1.4f, 1.8f};
  s.startSpeed = {0.f, 0.3f};
  s.startSize = {4.f, 5.f};
  s.startColorA = {1, 0.8f, 0.3f, 0.5f};
  s.startColorB = {1, 0.95f, 0.6f, 0.4f};
  // At 2.5 a second and lives of 1.4 to 1.8 seconds, about four particles overlap at a time. As
  // each fades in and out, the overlap keeps the looping glow from blinking.
  s.rateOverTime = 2.5f;
  s.colorOverLife.keys = {{0, {1, 1, 1, 0}}, {0.5f, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
  return s;
}

ParticleSettings smoke() {
  ParticleSettings s;
  s.duration = 1.5f;
  s.startLifetime = {1.6f, 2.4f};
  s.startSpeed = {0.4f, 1.4f};
  s.startSize = {0.8f, 1.6f};
  s.startColorA = {0.35f, 0.38f, 0.45f, 0.55f};
  s.startColorB = {0.2f, 0.22f, 0.28f, 0.45f};
  // 24 a second over 1.5 seconds gives about 36 puffs. The last of them can live another 2.4
  // seconds, so the smoke may be seen for nearly 4 seconds.
  s.rateOverTime = 24;
  s.shape = EmitShape::Box;
  s.boxSize = {10, 1};
  // The upward pull makes the smoke rise, while the size curve lets each puff grow from 0.6 to 1.6
  // times its starting size.
  s.gravity = {0, 0.6f, 0};
  s.sizeOverLife.keys = {{0, 0.6f}, {1, 1.6f}};
  s.colorOverLife.keys = {{0, {1, 1, 1, 0}}, {0.3f, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
  return s;
}

// The pause window: the volumes, the table preview with its picker, the privacy link, and
// Home, resume and Restart.
void buildPauseWindow(GameController& gc, SceneObject& cvObj) {
  SceneObject& w = windowRoot(std::string(windowName(GameWindow::Pause)), cvObj);
  // Each builder fills a fixed slot: pause 0, win 1, lose 2, background picker 3. The state dump
  // walks the same array and reports the names of the active windows.
  gc.windows.window[0] = &w;
  Image& p = panel("Popup", w, {680, 630});
  SceneObject& po = p.object();
  auto& group = po.addComponent<CanvasGroup>();
  // The popup starts with zero alpha and zero scale, so activating the window alone shows nothing
  // of it. Both have to be raised, through the group stored in popup[0].
  group.setAlpha(0);
  po.transform().setLocalScale({0, 0, 0});
  gc.windows.popup[0] = &group;
  title(po, "PAUSED", 34);

  // The content is 520 points tall in a view of 430, which leaves 90 points to scroll. The privacy
  // row, placed at -444 and -456 from the top, lies in that part.
  auto& scroll = scrollList("Scroll", po, {620, 430}, {0, 12}, 520, true);
  gc.windows.pauseWindowScroll = &scroll;
  SceneObject& co = scroll.content()->object();
  // Sound, music, the table preview and the aiming settings fit the view; the privacy link
  // waits below.
  image("SoundIcon", co, "icon_sound", {0, 1}, {64, 64}, {70, -52});
  text("SoundLabel", co, "Sound", 28, {0, 1}, {160, 40}, {185, -34}, TextAnchor::MiddleLeft);
  gc.windows.soundSlider = &slider("SoundSlider", co, {50, 0}, {0.35f, 0.8f, 0.45f, 1});
  // Replaces the placement the slider was made with: it is now anchored to the top of the content,
  // level with its icon, and keeps its row when the content height changes.
  rectOf(gc.windows.soundSlider->object()).place({0.5f, 1}, {300, 26}, {60, -74});
  image("MusicIcon", co, "icon_music", {0, 1}, {64, 64}, {70, -136});
  text("MusicLabel", co, "Music", 28, {0, 1}, {160, 40}, {185, -118}, TextAnchor::MiddleLeft);
  gc.windows.MusicSlider = &slider("MusicSlider", co, {50, 0}, {0.6f, 0.45f, 0.95f, 1});
  rectOf(gc.windows.MusicSlider->object()).place({0.5f, 1}, {300, 26}, {60, -158});
  // The listeners drop the new value and call setters that take no argument, so the sliders have
  // to be stored in gc.windows, as done above.
  gc.windows.soundSlider->onValueChanged.addListener([&gc](float) { gc.setSoundVolume(); });
  gc.windows.MusicSlider->onValueChanged.addListener([&gc](float) { gc.setMusicVolume(); });
  text("TableLabel", co, "Table", 28, {0, 1}, {160, 40}, {40, -230}, TextAnchor::MiddleLeft);
  Image& preview = image("BgPreview", co, "bg_preview_0", {0.5f, 1}, {190, 107}, {-20, -196});
  gc.windows.showBgImg = &preview;
  roundButton("ChangeBgBtn", co, "icon_settings", {0.5f, 1}, 70, {140, -214},
              [&gc] { gc.showWindow(GameWindow::ChangeBackground); });
  aimSettings(co, {0, 1}, {34, -318}, 26, 106, {150, 310}, 48, 12);
  roundButton("PrivacyBtn", co, "icon_privacy", {0.5f, 1}, 64, {-150, -444},
              [&gc] { gc.showPrivacy(); });
  text("PrivacyLabel", co, "Privacy policy", 24, {0.5f, 1}, {260, 40}, {20, -456},
       TextAnchor::MiddleLeft, false);

  const char* icons[3] = {"icon_home", "icon_play", "icon_restart"};
  const float xs[3] = {-150, 0, 150};
  for (int i = 0; i < 3; ++i) {
    std::function<void()> fn;
    if (i == 0) fn = [&gc] { gc.gameBtn(GameButton::Home); };
    // The same call as the pause button on the top bar makes, so resuming relies on showWindow
    // closing a window that is already open.
    if (i == 1) fn = [&gc] { gc.showWindow(GameWindow::Pause); };
    if (i == 2) fn = [&gc] { gc.gameBtn(GameButton::Restart); };
    Button& b = roundButton(std::string("Btn") + std::to_string(i), po, icons[i], {0.5f, 0}, 96,
                            {xs[i], 14}, fn);
    // Zero scale hides the button until the controller scales it up. The list keeps the order
    // Home, resume, Restart.
    b.transform().setLocalScale({0, 0, 0});
    gc.windows.pauseWindwBtn.push_back(&b.transform());
  }
}

// The win window: the stars, the cup, Home, Restart and Next, and the effects over it.
void buildWinWindow(GameController& gc, SceneObject& cvObj) {
  SceneObject& w = windowRoot(std::string(windowName(GameWindow::Win)), cvObj);
  gc.windows.window[1] = &w;
  Image& p = panel("Panel", w, {620, 520}, {0, -10});
  SceneObject& po = p.object();
  title(po, "LEVEL COMPLETE!", 34, 34);
  // Star offsets from the panel's centre and star sizes, the middle one higher and larger. The
  // burst effects below reuse sx and sy.
  const float sx[3] = {-170, 0, 170}, sy[3] = {150, 180, 150}, ss[3] = {96, 120, 96};
  for (int i = 0; i < 3; ++i)
    image("Star" + std::to_string(i), po, "star_full", {0.5f, 0.5f}, {ss[i], ss[i]},
          {sx[i], sy[i]});
  Image& cup = image("Cup", po, "trophy", {0.5f, 0.5f}, {220, 220}, {0, -10});
  // The win cup is handed over as an Image, so both its alpha and its scale can be raised. The
  // lose cup is handed over as a Transform and starts hidden by scale alone.
  cup.setAlpha(0);
  cup.transform().setLocalScale({0, 0, 0});
  gc.windows.winCup = &cup;
  const char* icons[3] = {"icon_home", "icon_restart", "icon_next"};
  const GameButton buttons[3] = {GameButton::Home, GameButton::Restart, GameButton::Next};
  const float xs[3] = {-160, 0, 160};
  for (int i = 0; i < 3; ++i) {
    // A copy made for each pass, captured by value, so every button keeps its own action after the
    // loop has ended.
    const GameButton btn = buttons[i];
    Button& b = roundButton(std::string(gameButtonName(btn)), po, icons[i], {0.5f, 0}, 104,
                            {xs[i], 20}, [&gc, btn] { gc.gameBtn(btn); });
    b.transform().setLocalScale({0, 0, 0});
    gc.windows.winWindBtn.push_back(&b.transform());
  }
  // Effects, in world space over the window.
  gc.windows.cupGlow = &effect("CupGlow", nullptr, {640, 340}, glow(), "glow", true);
  for (int i = 0; i < 3; ++i) {
    // The effects have no parent, so the star positions are repeated in the design frame around
    // the panel's centre (640, 350): the left burst lands at (470, 500). Moving the panel or its
    // stars means changing these numbers too.
    gc.windows.winStars[static_cast<std::size_t>(i)] =
        &effect("WinStars" + std::to_string(i), nullptr, {640 + sx[i], 350 + sy[i]}, starBurst(),
                "particle_star", true);
    const float cx[3] = {260, 640, 1020};
    gc.windows.winConfetti[static_cast<std::size_t>(i)] =
        &effect("Confetti" + std::to_string(i), nullptr, {cx[i], 60}, confetti(),
                "particle_confetti", false);
  }
}

// The lose window: the grey cup, the empty stars, Home and Restart, and the smoke.
void buildLoseWindow(GameController& gc, SceneObject& cvObj) {
  SceneObject& w = windowRoot(std::string(windowName(GameWindow::Lose)), cvObj);
  gc.windows.window[2] = &w;
  Image& p = panel("Panel", w, {600, 500}, {0, -10});
  SceneObject& po = p.object();
  title(po, "LEVEL FAILED", 34, 38);
  Image& cup =
      image("Cup", po, "trophy", {0.5f, 0.5f}, {190, 190}, {0, 10}, {0.45f, 0.47f, 0.52f, 1});
  cup.transform().setLocalScale({0, 0, 0});
  gc.windows.loseCup = &cup.transform();
  const float sx[3] = {-150, 0, 150}, sy[3] = {160, 185, 160};
  for (int i = 0; i < 3; ++i) {
    Image& s =
        image("Star" + std::to_string(i), po, "star_empty", {0.5f, 0.5f}, {90, 90}, {sx[i], sy[i]});
    // The empty stars start at zero scale and are listed from left to right for the controller to
    // bring in.
    s.transform().setLocalScale({0, 0, 0});
    gc.windows.loseWindStars.push_back(&s.transform());
  }
  const char* icons[2] = {"icon_home", "icon_restart"};
  // A lost level offers no Next, so there are two buttons here, placed evenly about the centre.
  const GameButton buttons[2] = {GameButton::Home, GameButton::Restart};
  const float xs[2] = {-100, 100};
  for (int i = 0; i < 2; ++i) {
    const GameButton btn = buttons[i];
    Button& b = roundButton(std::string(gameButtonName(btn)), po, icons[i], {0.5f, 0}, 104,
                            {xs[i], 22}, [&gc, btn] { gc.gameBtn(btn); });
    b.transform().setLocalScale({0, 0, 0});
    gc.windows.loseWindBtn.push_back(&b.transform());
  }
  gc.windows.loseParticle =
      &effect("LoseSmoke", nullptr, {640, 120}, smoke(), "particle_smoke", false);
}

// The background picker: one entry per table background, the check badge and Close.
void buildBackgroundWindow(GameController& gc, SceneObject& cvObj) {
  SceneObject& w = windowRoot(std::string(windowName(GameWindow::ChangeBackground)), cvObj);
  gc.windows.window[3] = &w;
  Image& p = panel("Popup", w, {560, 620});
  SceneObject& po = p.object();
  auto& group = po.addComponent<CanvasGroup>();
  group.setAlpha(0);
  // Starts 20 world units to the left, about 1286 points, which puts the popup outside the view.
  // Unlike the pause popup it keeps its full scale, so it needs its position and its alpha changed
  // to appear.
  p.rectTransform().setAnchoredPosition({-20 * kPixelsPerUnit, 0});
  // Popups are numbered apart from windows: this one is popup[1] although its window is window[3].
  gc.windows.popup[1] = &group;
  title(po, "TABLE", 34);
  const float entryH = 200, gap = 20;
  // The height is one gap above each entry plus one below the last: four entries would need 4 *
  // 220 + 20 = 900 points.
  auto& scroll = scrollList("Scroll", po, {480, 430}, {},
                            content::kBackgroundCount * (entryH + gap) + gap, true);
  gc.windows.bgScroll = &scroll;
  RectTransform& content = *scroll.content();
  for (int i = 0; i < content::kBackgroundCount; ++i) {
    // Entry centres lie 220 points apart, at -120, -340, -560 and so on from the top. The index is
    // captured by value, so each button passes its own number to setBg, and the same number picks
    // its preview sprite.
    Button& b = roundButton("Bg" + std::to_string(i), content.object(),
                            "bg_preview_" + std::to_string(i), {0.5f, 1}, entryH,
                            {0, -gap - entryH / 2 - i * (entryH + gap)}, [&gc, i] { gc.setBg(i); });
    // roundButton makes a square, so the entry is widened here to 356 by 200, close to the
    // proportions of the 190 by 107 preview in the pause window.
    rectOf(b.object()).setSizeDelta({356, entryH});
    gc.windows.bgs.push_back(&b.transform());
  }
  // One badge serves all the entries. It is created after them so that it draws on top, and its
  // transform is handed over so that it can be moved to the chosen one.
  Image& sel = image("Selected", content.object(), "check_badge", {0.5f, 1}, {70, 70});
  gc.windows.Selected = &sel.transform();
  // Closing makes the same showWindow call that opened the picker from the pause window, so it too
  // depends on that call working as a toggle.
  roundButton("CloseBtn", po, "icon_close", {1, 1}, 72, {-20, -20},
              [&gc] { gc.showWindow(GameWindow::ChangeBackground); });
}

}  // namespace

// The order matters for drawing, as later children of the canvas lie over earlier ones: the picker
// is opened from the pause window and has to come after it.
void buildWindows(GameController& gc, SceneObject& canvas) {
  buildPauseWindow(gc, canvas);
  buildWinWindow(gc, canvas);
  buildLoseWindow(gc, canvas);
  buildBackgroundWindow(gc, canvas);
}

}  // namespace p8::gamescene
