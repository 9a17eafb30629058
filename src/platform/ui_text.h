// Interface text: a string drawn inside its rectangle with SDL2_ttf, aligned, wrapped at word
// boundaries, with an optional shadow and outline, and an optional best fit that shrinks the
// size until the text fits. Glyphs are rasterised once per font and pixel size into shared
// atlas textures; sizes are canvas pixels, rasterised at the target's real pixel density.
//
// Fonts are found by name: data/fonts/<name>.ttf, else the system's DejaVu folder
// (/usr/share/fonts/truetype/dejavu/<name>.ttf), else DejaVuSans (logged once).
#pragma once

#include <SDL_ttf.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui_graphic.h"

namespace p8 {

enum class FontStyle { Normal, Bold };

// One font file at one pixel size: metrics, and its glyphs rasterised on demand into atlas
// pages shared by every text that uses it.
class FontFace {
 public:
  struct Glyph {
    int advance = 0;
    int xOffset = 0;  // where the glyph's image starts relative to the pen
    int page = -1;    // -1 until rasterised
    SDL_Rect src{0, 0, 0, 0};
  };
  // Cached for the life of the process; null (logged once) when no font can be opened.
  static std::shared_ptr<FontFace> get(const std::string& name, int pixelSize);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  int pixelSize() const { return px_; }
  int ascent() const { return ascent_; }
  int height() const { return height_; }  // of a glyph image: ascent to descent
  int lineSkip() const { return lineSkip_; }
  // Metrics of a code point (rasterised when `raster`); a missing glyph gives the box glyph.
  const Glyph& glyph(char32_t cp, bool raster);
  int kerning(char32_t a, char32_t b);
  // An atlas page as a texture, remade after new glyphs were added.
  std::shared_ptr<Texture> page(int i);
  int pageCount() const { return static_cast<int>(pages_.size()); }

 private:
  FontFace() = default;
  struct Page {
    SDL_Surface* surface = nullptr;
    std::shared_ptr<Texture> texture;
    bool dirty = true;
    int penX = 1, penY = 1, rowH = 0;
  };
  void rasterise(char32_t cp, Glyph& g);
  TTF_Font* font_ = nullptr;
  int px_ = 0, ascent_ = 0, height_ = 0, lineSkip_ = 0;
  std::unordered_map<char32_t, Glyph> glyphs_;
  std::vector<Page> pages_;
};

// Where each glyph of a laid-out text goes, in the element's own space.
struct TextLayout {
  struct Glyph {
    Rect rect;       // canvas pixels
    int page = 0;    // atlas page of the face
    SDL_Rect src{};  // atlas pixels
  };
  std::vector<Glyph> glyphs;
  std::shared_ptr<FontFace> face;
  int lines = 0;
  float width = 0, height = 0;  // of the text block
  int fontSize = 0;             // canvas pixels, after best fit
};

class Text : public Clonable<Text, Graphic> {
 public:
  Text() = default;
  Text(const Text& o);

  const std::string& text() const { return text_; }
  void setText(std::string s) { text_ = std::move(s); }
  int fontSize() const { return fontSize_; }
  void setFontSize(int px) { fontSize_ = px < 1 ? 1 : px; }
  const std::string& font() const { return font_; }
  // A font file name without extension ("DejaVuSans", "DejaVuSans-Bold").
  void setFont(std::string name) { font_ = std::move(name); }
  // Bold picks the "-Bold" file of the font.
  FontStyle style() const { return style_; }
  void setStyle(FontStyle s) { style_ = s; }
  TextAnchor alignment() const { return alignment_; }
  void setAlignment(TextAnchor a) { alignment_ = a; }
  // Off: one line per paragraph, running past the rectangle.
  bool wrap() const { return wrap_; }
  void setWrap(bool on) { wrap_ = on; }
  // Lines that do not fit the rectangle's height are left out.
  bool truncate() const { return truncate_; }
  void setTruncate(bool on) { truncate_ = on; }
  float lineSpacing() const { return lineSpacing_; }
  void setLineSpacing(float s) { lineSpacing_ = s; }
  // Picks the largest size from minSize to maxSize at which the text fits its rectangle.
  void setBestFit(bool on, int minSize = 10, int maxSize = 60);
  bool bestFit() const { return bestFit_; }

  Color shadowColor{0, 0, 0, 0};   // alpha 0: no shadow
  Vec2 shadowOffset{2, -3};        // canvas pixels
  Color outlineColor{0, 0, 0, 0};  // alpha 0: no outline
  float outlineWidth = 2;          // canvas pixels

  // The layout for the current rectangle at one target pixel per canvas pixel.
  const TextLayout& layout() { return layoutAt(1.f); }
  // The layout as drawn at a raster scale (target pixels per canvas pixel).
  const TextLayout& layoutAt(float rasterScale);
  // Width and height the text needs at its size without wrapping.
  Vec2 preferredSize();

  void paint(UIPaint& p) override;

 private:
  std::string faceName() const;
  std::string text_;
  std::string font_ = "DejaVuSans";
  int fontSize_ = 28;
  FontStyle style_ = FontStyle::Normal;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  bool wrap_ = true;
  bool truncate_ = false;
  float lineSpacing_ = 1;
  bool bestFit_ = false;
  int bestMin_ = 10, bestMax_ = 60;
  TextLayout layout_;
  std::string key_;  // what layout_ was made from
};

}  // namespace p8
