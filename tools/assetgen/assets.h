// The catalogue of generated assets: every file the generator writes, with the one-line
// purpose that docs/assets.md lists, and the code that makes it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "audio.h"
#include "raster.h"

namespace p8::assetgen {

struct Asset {
  std::string path;     // relative to the output folder, with forward slashes
  std::string purpose;  // what the game uses it for
  // Writes the file; on success fills `size` with its pixel size or length for the docs.
  std::function<bool(const std::filesystem::path& file, std::string& size)> make;
};

using Catalogue = std::vector<Asset>;

// A PNG drawn by `draw`.
Asset image(std::string path, std::string purpose, std::function<Canvas()> draw);
// A WAV synthesised by `synth`.
Asset sound(std::string path, std::string purpose, std::function<Sound()> synth);

void addBallAssets(Catalogue& c);
void addCueAssets(Catalogue& c);
void addBackgroundAssets(Catalogue& c);
void addTableAssets(Catalogue& c);
void addUiAssets(Catalogue& c);
void addSplashAssets(Catalogue& c);
void addParticleAssets(Catalogue& c);
void addSoundAssets(Catalogue& c);
void addFontAssets(Catalogue& c);
void addAppIconAssets(Catalogue& c);

// Every asset, in a fixed order.
Catalogue fullCatalogue();

// --- Shared drawing helpers (art_common.cpp) ------------------------------------------------

// Shaded, glossy body of a rounded shape: vertical gradient from `top` to `bottom`, a darker
// lip along the bottom edge, a soft highlight across the top half and a thin light rim.
void drawGlossyShape(Canvas& cv, const Mask& shape, Rgba top, Rgba bottom, float lip = 0.f);

// Adds a white glyph mask with a soft dark drop shadow.
void drawGlyph(Canvas& cv, const Mask& glyph, Rgba color = {1, 1, 1, 1}, float shadowAlpha = 0.35f);

// Paints `shape` with a vertical gradient from `top` at y0 to `bottom` at y0 + h, held beyond.
void paintVertical(Canvas& cv, const Mask& shape, Rgba top, Rgba bottom, float y0, float h);

// A soft white glint of light: a disc of radius `r` at `at`, its edge spread over `soft` pixels.
void drawGlint(Canvas& cv, Vec2 at, float r, float soft, float alpha);

// A text mask placed so its inked box is centred on (cx, cy) and `height` pixels tall
// (scaled down further if wider than maxWidth). Returns an empty mask of the canvas size
// when the font is missing.
Mask placedText(int w, int h, const std::string& text, float cx, float cy, float height,
                float maxWidth = 1e9f);

}  // namespace p8::assetgen
