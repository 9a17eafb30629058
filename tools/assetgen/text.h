// Text for the generated art (ball numbers, level numbers, the title), rendered with SDL2_ttf
// from the DejaVu fonts that the game also ships.
#pragma once

#include <filesystem>
#include <string>

#include "raster.h"

namespace p8::assetgen {

// Where the system copy of the DejaVu fonts lives.
std::filesystem::path systemFontDir();

// The text as a coverage mask cropped to its inked pixels, at the given point size.
// Returns an empty mask (and logs) when the font cannot be opened. Thread-safe.
Mask renderText(const std::string& utf8, int pointSize, bool bold = true);

// Closes the cached fonts; call once before TTF_Quit.
void closeFonts();

}  // namespace p8::assetgen
