// The game scene's fixed lists of art, by resource name: table cloths (a level's tableNumber),
// table backgrounds (the stored "Bg") and cues (the stored "Cue"). The level checker reads the
// counts from here, so a level cannot name a cloth the scene does not have.
#pragma once

#include <array>
#include <string_view>

namespace p8::content {

inline constexpr std::array<std::string_view, 3> kTableSprites = {
    "textures/cloth_green.png", "textures/cloth_blue.png", "textures/cloth_red.png"};
inline constexpr int kTableSpriteCount = static_cast<int>(kTableSprites.size());

// Backgrounds "textures/bg_<i>.png" with their picker tiles "textures/bg_preview_<i>.png".
inline constexpr int kBackgroundCount = 5;
// Cues "textures/cue_<i>.png".
inline constexpr int kCueCount = 8;

// Level files the map expects: one per button.
inline constexpr int kMinNumberedLevels = 30;

}  // namespace p8::content

namespace p8::content {
// The privacy-policy page opened from the pause window and the menu (http or https only).
inline constexpr std::string_view kPrivacyPolicyUrl = "https://pocket-eight.example/privacy";
}  // namespace p8::content
