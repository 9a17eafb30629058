// The interface half of the "Showcase" scene: a heads-up bar, a level list in a scroll view, a
// settings card with sliders and a play button, and a toast, so every widget shows at once.
#pragma once

namespace p8 {

// Builds the showcase's canvas and widgets in the active scene (call from the scene builder,
// after the camera exists).
void buildShowcaseUi();

}  // namespace p8
