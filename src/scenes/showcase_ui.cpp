// The showcase's interface, kept apart from the table half (showcase_scene.cpp, which calls
// buildShowcaseUi()) so the two can change independently. Everything here is interactive:
// the pause button pops the settings card, the level list scrolls and selects, the sliders
// show their value, PLAY sweeps a shine and raises a toast, the timer ring runs down.
#include "scenes/showcase_ui.h"

#include <string>

#include "platform/draw_tween.h"
#include "platform/routine.h"
#include "platform/time.h"
#include "platform/tween.h"
#include "platform/ui_kit.h"

namespace p8 {

namespace {

using namespace ui::palette;
// The kit's colours, not the scenes' own of the same names.
using ui::palette::kGold;
using ui::palette::kPanel;

// A circular counter of the time left: a dark disc, a gold ring filled radially, the digits.
class TimerRing : public Component {
 public:
  // Wired up by addHeadsUp after the component is added; update() skips whichever of ring and
  // digits is still null.
  Image* ring = nullptr;
  Text* digits = nullptr;
  // Shown seconds, with left running from total down to 0. total must stay above zero, because
  // update() divides by it.
  float total = 90, left = 90;
  void update() override {
    left -= Time::deltaTime() * 0.5f;  // shown seconds, at the game's time scale of 2
    // Past zero the count starts again from the full time, dropping the overshoot.
    if (left < 0) left = total;
    // Rounds up, so a second stays on show until it is used up: 66.2 left gives 67, and 0:00
    // appears just for the last thousandth.
    const int s = static_cast<int>(left + 0.999f);
    // The extra zero keeps two digits for the seconds: 67 gives "1:07", not "1:7".
    if (digits)
      digits->setText(std::to_string(s / 60) + ":" + (s % 60 < 10 ? "0" : "") +
                      std::to_string(s % 60));
    if (ring) {
      ring->setFillAmount(left / total);
      // Warm up towards red in the last quarter.
      const float t = clamp01(1.f - (left / total) / 0.25f);
      // With total 90, t is 0 at 22.5 left, 0.5 at 11.25 and 1 at 0. Above a quarter the raw value
      // is negative, and the clamp holds the ring at plain gold.
      ring->setColor(Color::lerp(kGold, kRed, t));
    }
  }
};

// d is the diameter. The image is returned so that callers can go on to set a fill or a pivot.
Image& disc(SceneObject* parent, const char* name, Color c, float d, Vec2 at,
            Vec2 anchor = {0.5f, 0.5f}) {
  Image& i = ui::image(parent, name, "ui/Circle", c, anchor, {d, d}, at);
  // Discs are decoration, often on top of a button, so they must not catch taps meant for what
  // lies beneath.
  i.setRaycastTarget(false);
  return i;
}

// A gold coin: rim, face and an embossed star.
void coin(SceneObject* parent, Vec2 at, float d) {
  RectTransform& r = ui::rect(parent, "Coin", {0, 0.5f}, {d, d}, at);
  disc(&r.object(), "Rim", {0.85f, 0.55f, 0.08f, 1}, d, {});
  disc(&r.object(), "Face", kGold, d * 0.8f, {});
  Image& star = ui::image(&r.object(), "Star", "ui/Star", {0.95f, 0.62f, 0.1f, 1}, {0.5f, 0.5f},
                          {d * 0.55f, d * 0.55f});
  star.setRaycastTarget(false);
}

// Draws three stars, the first `earned` of them gold and the rest as dark shadows. They sit size +
// 2 apart, so size 16 puts them at 0, 18 and 36 in a row 52 wide.
Image& stars(SceneObject* parent, int earned, Vec2 at, float size) {
  RectTransform& row = ui::rect(parent, "Stars", {0, 0.5f}, {size * 3 + 4, size}, at);
  Image* last = nullptr;
  for (int i = 0; i < 3; ++i) {
    Image& s =
        ui::image(&row.object(), "Star", "ui/Star", i < earned ? kGold : Color{0, 0, 0, 0.35f},
                  {0, 0.5f}, {size, size}, {i * (size + 2.f), 0});
    s.setRaycastTarget(false);
    last = &s;
  }
  return *last;
}

// One row of the level list: a badge with the number, the name, and stars or a lock.
Button& levelRow(SceneObject* content, int n, int reached, RectTransform*& selection) {
  // With reached at 5, rows 1 to 4 are open and blue, row 5 is current and orange, and rows 6 to
  // 14 are locked and grey.
  const bool open = n <= reached;
  const bool current = n == reached;
  const Color face = current ? kOrange : open ? kBlue : Color{0.42f, 0.45f, 0.52f, 1};
  Button& b = ui::button(content, "Level" + std::to_string(n), "", face, {0.5f, 1}, {196, 62});
  // addLevelList gives locked rows the same click listener, which does not check the level, so
  // this flag is what sets them apart.
  b.setInteractable(open);
  SceneObject* o = &b.object();
  disc(o, "Badge", {0, 0, 0, 0.22f}, 42, {30, 4}, {0, 0.5f}).rectTransform().setPivot({0.5f, 0.5f});
  ui::text(o, "Number", std::to_string(n), 22, kWhite, {0, 0.5f}, {42, 42}, {9, 4},
           TextAnchor::MiddleCenter, true);
  // The name moves up to 13 when a row of stars has to fit under it; current and locked rows have
  // no stars, so theirs stays at 4.
  Text& name = ui::text(o, "Name", "Level " + std::to_string(n), 19, kWhite, {0, 0.5f}, {100, 26},
                        {58, open && !current ? 13.f : 4.f}, TextAnchor::MiddleLeft, true);
  name.shadowColor = {0, 0, 0, 0.3f};
  name.shadowOffset = {0, -2};
  if (open && !current) {
    // Sample scores: multiples of three get two stars, so level 3 shows two while 1, 2 and 4 show
    // three.
    stars(o, n % 3 == 0 ? 2 : 3, {58, -10}, 16);
  } else if (!open) {
    Image& lock = ui::image(o, "Lock", "ui/Lock", {1, 1, 1, 0.85f}, {1, 0.5f}, {28, 28}, {-14, 4});
    lock.setRaycastTarget(false);
  }
  if (current) {
    // Ten units larger than the 196 by 62 row each way, which leaves a border of 5 on each side.
    Image& frame = ui::image(o, "Selected", "ui/Frame", kWhite, {0.5f, 0.5f}, {206, 72});
    frame.setRaycastTarget(false);
    // Written for the current row alone; other rows leave the caller's pointer as it was. If no
    // row were current it would stay null, which the tap listener checks for.
    selection = &frame.rectTransform();
  }
  return b;
}

// What the showcase's callbacks share; lives on the canvas, so it goes with the widgets.
struct Showcase : public Component {
  Canvas* canvas = nullptr;
  RectTransform* selection = nullptr;
  CanvasGroup* settings = nullptr;
  // Filled in last, by addToast, after the click listeners are registered. They hold a reference
  // to this struct and read the pointer when they run, so the order of building does not matter to
  // them.
  RectTransform* toast = nullptr;
  Text* toastText = nullptr;
  Image* playFace = nullptr;
};

// Shows msg, restarting the animation if a toast is already up. Fade-in and scaling overlap the
// rise from 96 to 150; when the rise ends after 1.6, a fade of 0.3 follows and the object is
// switched off, about 1.9 in total.
void toastOnce(Showcase& s, const std::string& msg) {
  if (!s.toast) return;
  RectTransform& t = *s.toast;
  t.object().setActive(true);
  if (s.toastText) s.toastText->setText(msg);
  // Relies on the CanvasGroup that addToast puts on the same object.
  auto* group = t.object().getComponent<CanvasGroup>();
  // The movement runs on the transform and the fades on the group, so both need stopping. An
  // earlier rise left running would end early in the new message and start fading it out.
  tween::killAll(t.transform());
  Tweens::kill(group);
  // Back to the starting pose, since a toast cut short may be anywhere along its path.
  t.setAnchoredPosition({0, 96});
  t.transform().setLocalScale({0.6f, 0.6f, 1});
  group->setAlpha(0);
  tween::fade(*group, 1, 0.35f);
  tween::scaleTo(t.transform(), {1, 1, 1}, 0.45f).setEase(Ease::OutBack);
  // The callbacks run long after this function returns. That works because t refers to the
  // component itself, not to a local, and group is copied as a pointer.
  tween::anchorPosY(t, 150, 1.6f).setEase(Ease::OutSine).then([group, &t] {
    tween::fade(*group, 0, 0.3f).then([&t] { t.object().setActive(false); });
  });
}

// Heads-up bar: pause, timer ring, level and star progress, coins. Returns the pause button.
Button& addHeadsUp(SceneObject* root, Showcase& s) {
  Button& pause = ui::button(root, "PauseBtn", "", kBlue, {0, 1}, {76, 76}, {20, -18});
  for (float x : {-10.f, 10.f}) {
    Image& bar =
        ui::image(&pause.object(), "Bar", "ui/Pill", kWhite, {0.5f, 0.5f}, {12, 32}, {x, 4});
    bar.setRaycastTarget(false);
  }

  RectTransform& timer = ui::rect(root, "Timer", {0, 1}, {76, 76}, {108, -18});
  disc(&timer.object(), "Back", {0.05f, 0.06f, 0.1f, 0.85f}, 76, {});
  Image& ring = disc(&timer.object(), "Ring", kGold, 68, {});
  ring.setType(ImageType::Filled);
  ring.setFillMethod(FillMethod::Radial360);
  ring.setFillOrigin(2);
  // Covers the middle of the 68-wide gold disc, turning it into a ring (68 - 54) / 2 = 7 thick.
  disc(&timer.object(), "Inner", {0.09f, 0.11f, 0.17f, 1}, 54, {});
  Text& digits = ui::text(&timer.object(), "Digits", "1:30", 19, kWhite, {0.5f, 0.5f}, {60, 30}, {},
                          TextAnchor::MiddleCenter, true);
  auto& tr = timer.object().addComponent<TimerRing>();
  tr.ring = &ring;
  tr.digits = &digits;
  // Starts part way through, with the ring about 74% full (67 / 90). The "1:30" given to the
  // digits is replaced at the first update.
  tr.left = 67;

  Image& progress = ui::image(root, "Progress", "ui/Panel", {0.05f, 0.06f, 0.1f, 0.72f}, {0, 1},
                              {232, 76}, {196, -18});
  progress.setRaycastTarget(false);
  ui::text(&progress.object(), "Level", "LEVEL 12", 20, kWhite, {0, 1}, {150, 28}, {14, -6},
           TextAnchor::MiddleLeft, true);
  Image& track =
      ui::image(&progress.object(), "Track", "ui/Inset", kTrack, {0, 0}, {204, 22}, {14, 12});
  Image& fill = ui::image(&track.object(), "Fill", "ui/Pill", kGold, {0, 0}, {198, 16}, {3, 3});
  fill.setType(ImageType::Filled);
  fill.setFillMethod(FillMethod::Horizontal);
  fill.setFillAmount(0.66f);
  for (float at : {0.2f, 0.58f, 0.8f}) {
    // The same 0.66 as the bar's fill amount; change both together. Stars at 0.2 and 0.58 come out
    // gold, the one at 0.8 grey.
    const bool earned = at < 0.66f;
    // 3 is the fill's inset in the track, 198 its width and 14 half a star, so each star is
    // centred on its mark: 0.2 gives 28.6 for the left edge and 42.6 for the centre.
    Image& st = ui::image(&track.object(), "Star", "ui/Star",
                          earned ? kGold : Color{0.55f, 0.58f, 0.66f, 1}, {0, 0.5f}, {28, 28},
                          {3 + 198 * at - 14, 1});
    st.setDropShadow({0, 0, 0, 0.5f}, {0, -2}, 10);
  }

  Image& coins = ui::image(root, "Coins", "ui/Pill", {0.05f, 0.06f, 0.1f, 0.72f}, {1, 1}, {226, 58},
                           {-20, -26});
  coin(&coins.object(), {8, 0}, 44);
  Text& amount = ui::text(&coins.object(), "Amount", "1,250", 28, kWhite, {0, 0.5f}, {110, 40},
                          {60, 1}, TextAnchor::MiddleLeft, true);
  amount.shadowColor = {0, 0, 0, 0.35f};
  Button& add =
      ui::button(&coins.object(), "AddCoins", "+", kGreen, {1, 0.5f}, {48, 48}, {-6, 1}, 30);
  add.onClick.addListener([&s] { toastOnce(s, "+100 coins"); });
  return pause;
}

// Level list: a vertical scroll view of rows.
void addLevelList(SceneObject* root, Showcase& s) {
  Image& levels = ui::image(root, "LevelsCard", "ui/Panel", kPanel, {0, 0}, {236, 560}, {18, 26});
  levels.setDropShadow({0, 0, 0, 0.5f});
  ui::text(&levels.object(), "Title", "LEVELS", 26, kGold, {0.5f, 1}, {200, 44}, {0, -10},
           TextAnchor::MiddleCenter, true)
      .shadowColor = {0, 0, 0, 0.4f};
  ScrollRect& list = ui::scrollView(&levels.object(), "LevelList", LayoutAxis::Vertical, {0.5f, 0},
                                    {216, 490}, {0, 10}, 10, 8);
  const int reached = 5;
  for (int n = 1; n <= 14; ++n) {
    // s.selection goes in by reference and is set when row 5 is built.
    Button& row = levelRow(&list.content()->object(), n, reached, s.selection);
    row.onClick.addListener([&s, &row, n] {
      if (!s.selection) return;
      // The frame slides onto the tapped row.
      RectTransform& sel = *s.selection;
      // Reparent first, so that {0, 0} in the tween means the middle of the tapped row. As the
      // row's child, the frame also scrolls along with it.
      sel.transform().setParent(&row.transform(), true);
      tween::anchorPosTo(sel, {0, 0}, 0.2f).setEase(Ease::OutCubic);
      toastOnce(s, "Level " + std::to_string(n));
    });
  }
}

// Settings card: two sliders, a table picker and PLAY.
void addSettingsCard(SceneObject* root, Showcase& s) {
  Image& card = ui::image(root, "SettingsCard", "ui/Panel", kPanel, {1, 0}, {236, 560}, {-18, 26});
  card.setDropShadow({0, 0, 0, 0.5f});
  // The pause button's listener fades and folds the card through this group.
  s.settings = &card.object().addComponent<CanvasGroup>();
  ui::text(&card.object(), "Title", "SETTINGS", 26, kGold, {0.5f, 1}, {200, 44}, {0, -10},
           TextAnchor::MiddleCenter, true)
      .shadowColor = {0, 0, 0, 0.4f};
  // value runs from 0 to 1; y is the label's offset from the card's top, with the slider 38 below
  // it.
  struct Row {
    const char* label;
    Color color;
    float value;
    float y;
  };
  for (const Row& r : {Row{"Music", kGreen, 0.7f, -78}, Row{"Sound", kBlue, 0.45f, -164}}) {
    ui::text(&card.object(), std::string(r.label) + "Label", r.label, 22, {0.85f, 0.88f, 0.95f, 1},
             {0, 1}, {120, 30}, {18, r.y}, TextAnchor::MiddleLeft, true);
    Text& value = ui::text(&card.object(), std::string(r.label) + "Value",
                           std::to_string(static_cast<int>(r.value * 100 + 0.5f)) + "%", 22, kWhite,
                           {1, 1}, {80, 30}, {-18, r.y}, TextAnchor::MiddleRight, true);
    Slider& sl = ui::slider(&card.object(), std::string(r.label) + "Slider", r.color, {0.5f, 1},
                            {196, 34}, {0, r.y - 38}, r.value);
    // Captures the Text component but nothing of r, whose rows live no longer than the loop.
    // Adding 0.5 before the cast rounds to the nearest percent: 0.456 gives 46.
    sl.onValueChanged.addListener([&value](float v) {
      value.setText(std::to_string(static_cast<int>(v * 100 + 0.5f)) + "%");
    });
  }

  ui::text(&card.object(), "TableLabel", "Table", 22, {0.85f, 0.88f, 0.95f, 1}, {0, 1}, {120, 30},
           {18, -250}, TextAnchor::MiddleLeft, true);
  const Color cloths[] = {
      {0.10f, 0.55f, 0.30f, 1}, {0.12f, 0.36f, 0.70f, 1}, {0.62f, 0.14f, 0.20f, 1}};
  // Set in the first pass, before any listener copies it, so the three swatches share one frame.
  // It is captured by value because this local is gone by the time a swatch is tapped.
  RectTransform* picked = nullptr;
  for (int i = 0; i < 3; ++i) {
    Button& sw = ui::button(&card.object(), "Cloth" + std::to_string(i), "", cloths[i], {0, 1},
                            {58, 58}, {18 + i * 68.f, -290});
    if (i == 0) {
      Image& f =
          ui::image(&sw.object(), "Picked", "ui/Frame", kWhite, {0.5f, 0.5f}, {68, 68}, {0, 0});
      f.setRaycastTarget(false);
      picked = &f.rectTransform();
    }
    sw.onClick.addListener([&sw, picked] {
      picked->transform().setParent(&sw.transform(), true);
      tween::anchorPosTo(*picked, {0, 0}, 0.15f);
    });
  }

  Button& play =
      ui::button(&card.object(), "PLayBtn", "PLAY", kGreen, {0.5f, 0}, {196, 84}, {0, 26}, 36);
  s.playFace = play.getComponent<Image>();
  Material& shine = s.playFace->material();
  shine.shader = ShaderKind::Shine;
  // The sweep's starting point, set before the tween to 1 is created. Each loop jumps back here
  // instead of running backwards.
  shine.setFloat("_ShineLocation", 0);
  tween::materialFloat(shine, "_ShineLocation", 1, 1.6f)
      .setLoops(-1, Loop::Restart)
      .setEase(Ease::InOutSine);
  play.onClick.addListener([&s] { toastOnce(s, "Good luck!"); });
}

// Toast: a pill that rises and fades.
void addToast(SceneObject* root, Showcase& s) {
  Image& toast = ui::image(root, "Toast", "ui/Pill", {0.05f, 0.06f, 0.1f, 0.88f}, {0.5f, 0},
                           {300, 64}, {0, 96});
  toast.setRaycastTarget(false);
  toast.setDropShadow({0, 0, 0, 0.45f}, {0, -5}, 20);
  // toastOnce needs this group for its fades.
  toast.object().addComponent<CanvasGroup>().setAlpha(0);
  Text& msg = ui::text(&toast.object(), "Text", "", 28, kWhite, {0.5f, 0.5f}, {280, 50}, {0, 2},
                       TextAnchor::MiddleCenter, true);
  // Longer messages shrink from 28 down to 14 to fit the 280-wide box.
  msg.setBestFit(true, 14, 28);
  s.toast = &toast.rectTransform();
  s.toastText = &msg;
  toast.object().setActive(false);
}

}  // namespace

void buildShowcaseUi() {
  Canvas& c = ui::canvas("ShowcaseCanvas", 10);
  SceneObject* root = &c.object();
  Showcase& s = root->addComponent<Showcase>();
  s.canvas = &c;

  Button& pause = addHeadsUp(root, s);
  addLevelList(root, s);
  addSettingsCard(root, s);
  pause.onClick.addListener([&s] {
    // The settings card folds away and back.
    CanvasGroup* g = s.settings;
    if (!g) return;
    Transform& t = g->transform();
    // Judged by the current alpha, so a tap in mid-fade reverses it: at 0.6 the card counts as
    // open and folds away, at 0.4 it opens again.
    const bool open = g->alpha() > 0.5f;
    Tweens::kill(g);
    tween::killAll(t);
    tween::fade(*g, open ? 0.f : 1.f, 0.3f);
    tween::scaleTo(t, open ? Vec3{0.85f, 0.85f, 1} : Vec3{1, 1, 1}, 0.3f)
        .setEase(open ? Ease::InBack : Ease::OutBack);
    // Switched at once, not when the fade ends. The folded card stays active at alpha 0, so it
    // must stop taking taps itself.
    g->setInteractable(!open);
    g->setBlocksRaycasts(!open);
  });
  addToast(root, s);
}

}  // namespace p8
