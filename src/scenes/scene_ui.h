// Builders shared by the scene builders: world sprites, the styled widgets of the game's windows
// (panels with a gold rim and a title ribbon, round icon buttons, sliders, texts with a shadow)
// and the wipe with the fade cover that both the menu and the game scene play.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/ui_rect.h"

namespace p8 {

class Button;
class Image;
class NoticeToasts;
class ScrollRect;
class SettingChoice;
class Slider;
class SpriteDrawer;
class Text;

namespace sceneui {

inline constexpr Color kPanel{0.13f, 0.17f, 0.28f, 0.97f};
inline constexpr Color kPanelLight{0.22f, 0.29f, 0.45f, 1};
inline constexpr Color kGold{1.f, 0.82f, 0.3f, 1};
inline constexpr Color kDim{0, 0, 0, 0.62f};
inline constexpr Color kWipe{0.07f, 0.1f, 0.2f, 1};
inline constexpr Color kWell{0.06f, 0.08f, 0.14f, 0.6f};

// A new object `name` under `parent`, standing at `world`.
SceneObject& at(const std::string& name, SceneObject* parent, Vec3 world);
// A sprite of texture `tex` drawn `size` world units large on `o`, in sorting layer `layer`.
SpriteDrawer& worldSprite(SceneObject& o, std::string_view tex, Vec2 size, const char* layer,
                          int order = 0, Color c = {1, 1, 1, 1});

RectTransform& node(const std::string& name, SceneObject& parent, Vec2 anchor, Vec2 size,
                    Vec2 pos = {});
// An image that takes no touches; "ui/..." sprites (but the knob, circle and star) are sliced.
Image& image(const std::string& name, SceneObject& parent, std::string_view tex, Vec2 anchor,
             Vec2 size, Vec2 pos = {}, Color color = {1, 1, 1, 1});
Image& fullScreen(const std::string& name, SceneObject& parent, Color color);
Text& text(const std::string& name, SceneObject& parent, const std::string& s, int px, Vec2 anchor,
           Vec2 size, Vec2 pos, TextAnchor align = TextAnchor::MiddleCenter, bool bold = true,
           Color color = {1, 1, 1, 1});
Button& roundButton(const std::string& name, SceneObject& parent, std::string_view icon,
                    Vec2 anchor, float size, Vec2 pos, std::function<void()> onClick);
// A 0..1 slider 300 points wide with a coloured fill and a knob.
Slider& slider(const std::string& name, SceneObject& parent, Vec2 pos, Color fillColor);
// A setting of two choices (shell/setting_choice.h) on one row `height` points tall: `label`
// at the left in a column `labelWidth` wide, then a button for each choice, the chosen one lit
// gold. `read` gives the stored choice (false: the first), `write` stores one.
struct ChoiceButton {
  std::string name;   // the button's object name
  std::string label;  // its text
  float width = 0;    // points
};
SettingChoice& choiceRow(const std::string& name, SceneObject& parent, Vec2 anchor, Vec2 pos,
                         const std::string& label, int px, float labelWidth,
                         const std::array<ChoiceButton, 2>& choices, float height,
                         std::function<bool()> read, std::function<void(bool)> write);
// The aiming settings on two rows, `gap` apart, from `pos` down: "GuideSetting" (the guide
// classic, or with the cue ball's path after the contact) and "WheelSetting" (the fine-tune
// wheel right or left of the table). `widths`: of the first and the second choice's buttons.
void aimSettings(SceneObject& parent, Vec2 anchor, Vec2 pos, int px, float labelWidth, Vec2 widths,
                 float height, float gap);
// A window: an inactive full-screen object with a dimmed backdrop that takes the touches.
SceneObject& windowRoot(const std::string& name, SceneObject& canvas);
// A window body with a gold rim.
Image& panel(const std::string& name, SceneObject& parent, Vec2 size, Vec2 pos = {});
// The gold title ribbon at the top of a panel.
Text& title(SceneObject& parent, const std::string& s, float y, int px = 46);

// A clipped list that scrolls along one axis: the view `name` with a backing "Well" that takes
// drags anywhere on it, and its "Content" (the scroll's content()), anchored at the top of the
// view for a vertical list and at its left for a horizontal one, `length` long.
ScrollRect& scrollList(const std::string& name, SceneObject& parent, Vec2 size, Vec2 pos,
                       float length, bool vertical, Color well = kWell);

// The toast that tells the player what the platform had to say (notice.h), wide enough for a
// sentence, at the top of `canvas`; shown while `quiet` holds.
NoticeToasts& noticeToasts(SceneObject& canvas, std::function<bool()> quiet);

// The page-change wipe (two half-screen fills and the ball emblem) and the black cover above
// it, built last on the canvas so they draw on top.
struct Wipe {
  std::vector<Image*> fills;
  Image* ball = nullptr;
  Image* fade = nullptr;
};
Wipe wipe(SceneObject& canvas);

}  // namespace sceneui
}  // namespace p8
