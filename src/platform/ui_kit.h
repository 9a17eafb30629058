// Builders for the usual widget trees, styled with the stock sprites (ui_sprites.h), so scene
// code reads as layout rather than plumbing. Every builder returns the main component; the
// parts below it have fixed names (a button's "Label", a slider's "Fill Area/Fill" and
// "Handle Slide Area/Handle", a scroll view's "Viewport/Content") for lookups by path.
#pragma once

#include <string>

#include "platform/ui.h"

namespace p8::ui {

// Colours the kit uses by default.
namespace palette {
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kInk{0.10f, 0.12f, 0.18f, 1};         // dark text
constexpr Color kPanel{0.13f, 0.16f, 0.25f, 0.94f};   // window bodies
constexpr Color kPanelLight{0.20f, 0.24f, 0.36f, 1};  // cards on a panel
constexpr Color kBlue{0.20f, 0.55f, 0.98f, 1};
constexpr Color kGreen{0.30f, 0.80f, 0.35f, 1};
constexpr Color kOrange{1.00f, 0.60f, 0.15f, 1};
constexpr Color kRed{0.93f, 0.30f, 0.30f, 1};
constexpr Color kGold{1.00f, 0.80f, 0.22f, 1};
constexpr Color kTrack{0.06f, 0.07f, 0.12f, 0.85f};  // slider and bar wells
}  // namespace palette

// A screen canvas (a root object) drawn above lower sortingOrders.
Canvas& canvas(std::string name, int sortingOrder = 0);

// A rectangle placed at an anchor of its parent (pivot at the same point), e.g. {0, 1} for
// the upper-left corner; anchoredPosition moves it from there.
RectTransform& rect(SceneObject* parent, std::string name, Vec2 anchor, Vec2 size,
                    Vec2 anchoredPosition = {});

// An image; a stock sliced sprite ("ui/Panel", "ui/Button", "ui/Pill", ...) is sliced.
Image& image(SceneObject* parent, std::string name, std::string_view sprite, Color color,
             Vec2 anchor, Vec2 size, Vec2 anchoredPosition = {});

// Text filling a new rectangle.
Text& text(SceneObject* parent, std::string name, std::string value, int size, Color color,
           Vec2 anchor, Vec2 rectSize, Vec2 anchoredPosition = {},
           TextAnchor alignment = TextAnchor::MiddleCenter, bool bold = false);

// A raised button with a centred bold label ("Label") and a soft shadow under it.
Button& button(SceneObject* parent, std::string name, std::string label, Color face, Vec2 anchor,
               Vec2 size, Vec2 anchoredPosition = {}, int labelSize = 30);

// A horizontal slider 0..1: an inset track, a coloured fill and a knob.
Slider& slider(SceneObject* parent, std::string name, Color fill, Vec2 anchor, Vec2 size,
               Vec2 anchoredPosition = {}, float value = 0.5f);

// A scroll view clipping its content: "Viewport" (masked) holding "Content", which lines its
// children up (vertical or horizontal) and grows to fit them.
ScrollRect& scrollView(SceneObject* parent, std::string name, LayoutAxis axis, Vec2 anchor,
                       Vec2 size, Vec2 anchoredPosition = {}, float spacing = 12,
                       float padding = 12);

}  // namespace p8::ui
