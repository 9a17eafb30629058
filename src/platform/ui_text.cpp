/*
 * Turns a UTF-8 string into textured quads. Painting asks for a layout, which decodes the string,
 * settles on a font size, breaks the text into lines and places each glyph; the images come from a
 * process-wide cache of faces, one per name and pixel size. Measuring needs only glyph metrics, so
 * the sizes tried by best fit rasterise nothing. Placing a glyph may draw it into an atlas surface
 * and mark that page dirty, so a layout has to be finished before its pages are fetched as
 * textures. A layout is reused as long as its key string stays equal.
 */
#include "platform/ui_text.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string_view>

#include "platform/resources.h"

namespace p8 {

namespace {

constexpr int kPageWidth = 512;
// Pages start 128 high and double when full: 128, 256, 512, 1024, 2048. After that a new page is
// begun.
constexpr int kMaxPageHeight = 2048;
constexpr const char* kSystemFontDir = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kFallbackFont = "DejaVuSans";

// Malformed input does not stop the decoding: a stray or cut-off byte becomes U+FFFD and reading
// goes on at the next byte.
std::u32string decodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    // The shift leaves just the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4
    // bytes. E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 0x2) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    out.push_back(ok ? cp : U'\uFFFD');
    // A bad sequence uses up its lead byte alone, so a good character right behind it survives: C3
    // 41 decodes to U+FFFD and 'A'.
    i += ok ? len : 1;
  }
  return out;
}

bool fileExists(const std::string& path) {
  if (SDL_RWops* f = SDL_RWFromFile(path.c_str(), "rb")) {
    SDL_RWclose(f);
    return true;
  }
  return false;
}

// data/fonts/<name>.ttf, then the system's DejaVu folder; empty when neither has it.
std::string findFontFile(const std::string& name) {
  // A name with a slash would reach into another folder; it counts as not found, and the caller
  // falls back.
  if (!Resources::isSafeName(name) || name.find('/') != std::string::npos) return {};
  if (auto p = Resources::path("fonts/" + name + ".ttf"); p && fileExists(*p)) return *p;
  const std::string sys = kSystemFontDir + name + ".ttf";
  if (fileExists(sys)) return sys;
  return {};
}

// Every face of the process, closed (with the library) when the process ends.
struct FaceCache {
  std::map<std::string, std::shared_ptr<FontFace>> faces;
  // Holds font names as well as "#init" and "#open<name>" marks, so each kind of failure is logged
  // once.
  std::set<std::string> warned;
  // The faces go first because a font has to be closed while SDL_ttf is still running. A layout
  // may hold a face beyond this point; that face's destructor then finds the library shut down and
  // leaves the font alone.
  ~FaceCache() {
    faces.clear();
    if (TTF_WasInit()) TTF_Quit();
  }
};
FaceCache& faceCache() {
  static FaceCache cache;
  return cache;
}

}  // namespace

// ---------------------------------------------------------------- FontFace
std::shared_ptr<FontFace> FontFace::get(const std::string& name, int px) {
  // Larger requests get a 512 pixel face, and layoutAt() makes up the difference through
  // pixelSize(): size 300 at scale 2 asks for 600, gets 512 and scales by 300/512.
  px = std::clamp(px, 1, 512);
  FaceCache& cache = faceCache();
  // The key holds the requested name, not the file found, so a missing font's fallback is cached
  // under the missing name and the search is not repeated.
  const std::string key = name + "@" + std::to_string(px);
  if (auto it = cache.faces.find(key); it != cache.faces.end()) return it->second;
  if (!TTF_WasInit() && TTF_Init() != 0) {
    if (cache.warned.insert("#init").second) SDL_Log("Text: SDL_ttf failed: %s", TTF_GetError());
    return nullptr;
  }
  std::string file = findFontFile(name);
  if (file.empty()) {
    if (!Resources::dataDirUnusable() && cache.warned.insert(name).second)
      SDL_Log("Text: no font '%s' in data/fonts or %s; using %s", name.c_str(), kSystemFontDir,
              kFallbackFont);
    file = findFontFile(kFallbackFont);
  }
  TTF_Font* font = file.empty() ? nullptr : TTF_OpenFont(file.c_str(), px);
  if (!font) {
    if (cache.warned.insert("#open" + name).second)
      SDL_Log("Text: cannot open a font for '%s': %s", name.c_str(), TTF_GetError());
    // A failure is not cached; the next call tries to open the font again.
    return nullptr;
  }
  // The constructor is private, which rules out std::make_shared.
  auto face = std::shared_ptr<FontFace>(new FontFace());
  face->font_ = font;
  face->px_ = px;
  face->ascent_ = TTF_FontAscent(font);
  face->height_ = TTF_FontHeight(font);
  // Some fonts report a skip smaller than their glyph height; taking the larger keeps lines from
  // overlapping at spacing 1.
  face->lineSkip_ = std::max(TTF_FontLineSkip(font), face->height_);
  cache.faces.emplace(key, face);
  return face;
}

FontFace::~FontFace() {
  for (Page& p : pages_)
    if (p.surface) SDL_FreeSurface(p.surface);
  if (font_ && TTF_WasInit()) TTF_CloseFont(font_);
}

namespace {
// The code point drawn for cp: a replacement mark when the font lacks it; tabs as spaces.
char32_t standIn(TTF_Font* font, char32_t cp) {
  if (cp == U'\t') return U' ';
  if (cp == U' ' || TTF_GlyphIsProvided32(font, cp)) return cp;
  // A font may lack the replacement mark too, hence the question mark as a last resort.
  return TTF_GlyphIsProvided32(font, U'\uFFFD') ? U'\uFFFD' : U'?';
}
}  // namespace

// Metrics are looked up on the first request, the image on the first request with raster set. The
// page field tracks this: -1 not drawn yet, -2 nothing to draw, 0 and up the atlas page. The
// returned reference stays valid as more glyphs are added, since an unordered_map does not move
// its elements.
const FontFace::Glyph& FontFace::glyph(char32_t cp, bool raster) {
  auto it = glyphs_.find(cp);
  if (it == glyphs_.end()) {
    Glyph g;
    const char32_t shown = standIn(font_, cp);
    int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
    if (TTF_GlyphMetrics32(font_, shown, &minx, &maxx, &miny, &maxy, &adv) == 0) {
      g.advance = cp == U'\t' ? adv * 4 : adv;
      // Only a glyph that reaches left of the pen shifts its image: minx -2 gives -2, minx 3 gives
      // 0.
      g.xOffset = std::min(0, minx);
    }
    // Failed metrics leave all values at zero and so end up here as well, as a blank without
    // advance.
    if (shown == U' ' || maxx <= minx) g.page = -2;  // blank: never needs an image
    it = glyphs_.emplace(cp, g).first;
  }
  Glyph& g = it->second;
  if (raster && g.page == -1) rasterise(cp, g);
  return g;
}

// Packs glyphs in rows from left to right on the last page, with a one pixel gap so that filtering
// does not pick up a neighbour. The image is white so that vertex colours tint it. Every failure
// sets page to -2, which keeps glyph() from trying again.
void FontFace::rasterise(char32_t cp, Glyph& g) {
  SDL_Surface* s =
      TTF_RenderGlyph32_Blended(font_, standIn(font_, cp), SDL_Color{255, 255, 255, 255});
  if (!s || s->w <= 0 || s->h <= 0) {
    if (s) SDL_FreeSurface(s);
    g.page = -2;
    return;
  }
  // The page is added even when its surface could not be made, so the surface is checked before
  // drawing. Adding may move the vector's storage: pointers to earlier pages must be fetched
  // again.
  auto newPage = [&](int h) {
    Page p;
    p.surface = SDL_CreateRGBSurfaceWithFormat(0, kPageWidth, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (p.surface) SDL_FillRect(p.surface, nullptr, 0);
    pages_.push_back(std::move(p));
  };
  if (pages_.empty()) newPage(128);
  // The 2 is a one pixel margin on both sides, so the limit is 510 by 2046. Without this test a
  // taller glyph would fit no page and the loop below would add pages forever.
  if (s->w + 2 > kPageWidth || s->h + 2 > kMaxPageHeight) {
    SDL_FreeSurface(s);
    g.page = -2;
    return;
  }
  Page* page = &pages_.back();
  // The row is full: start a new one below its tallest glyph.
  if (page->penX + s->w + 1 > kPageWidth) {
    page->penX = 1;
    page->penY += page->rowH + 1;
    page->rowH = 0;
  }
  // Repeats until the glyph fits, since one doubling may not do: 300 pixels on a fresh page need
  // 302 rows, so 128 grows to 256 and then 512.
  while (page->surface && page->penY + s->h + 1 > page->surface->h) {
    if (page->surface->h >= kMaxPageHeight) {
      newPage(128);
      page = &pages_.back();
      continue;
    }
    // Grow the page downwards; glyphs already placed keep their pixels and places.
    SDL_Surface* bigger = SDL_CreateRGBSurfaceWithFormat(0, kPageWidth, page->surface->h * 2, 32,
                                                         SDL_PIXELFORMAT_RGBA32);
    if (!bigger) break;
    SDL_FillRect(bigger, nullptr, 0);
    // With blending on, the half-transparent edge pixels would be mixed with the empty page and
    // darken; they have to be copied as they are. The same goes for the glyph below.
    SDL_SetSurfaceBlendMode(page->surface, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(page->surface, nullptr, bigger, nullptr);
    SDL_FreeSurface(page->surface);
    page->surface = bigger;
  }
  if (!page->surface) {
    SDL_FreeSurface(s);
    g.page = -2;
    return;
  }
  SDL_Rect dst{page->penX, page->penY, s->w, s->h};
  SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
  SDL_BlitSurface(s, nullptr, page->surface, &dst);
  SDL_FreeSurface(s);
  g.page = static_cast<int>(pages_.size()) - 1;
  g.src = dst;
  page->penX += dst.w + 1;
  page->rowH = std::max(page->rowH, dst.h);
  // The texture no longer matches the surface, in content and perhaps in height; page() remakes it
  // on the next request.
  page->dirty = true;
}

int FontFace::kerning(char32_t a, char32_t b) {
  if (!a || !b) return 0;
  return TTF_GetFontKerningSizeGlyphs32(font_, a, b);
}

std::shared_ptr<Texture> FontFace::page(int i) {
  if (i < 0 || i >= pageCount()) return nullptr;
  Page& p = pages_[static_cast<std::size_t>(i)];
  if ((p.dirty || !p.texture) && p.surface) {
    // The texture is made from a copy because the page keeps its own surface for later glyphs. If
    // copying fails, the page stays dirty and the next call tries again.
    if (SDL_Surface* copy = SDL_DuplicateSurface(p.surface)) {
      p.texture = Texture::fromSurface(copy, "glyphs");
      p.dirty = false;
    }
  }
  return p.texture;
}

// ---------------------------------------------------------------- measuring
namespace {

struct Line {
  std::size_t begin = 0, end = 0;  // code point range, trailing spaces dropped
  float width = 0;
};

struct Measure {
  std::vector<Line> lines;
  float width = 0, height = 0;
  float lineHeight = 0;
};

// Breaks paragraphs into lines no wider than maxWidth (when wrapping), at spaces where it can.
Measure measure(FontFace& face, float unit, const std::u32string& t, bool wrap, float maxWidth,
                float spacing) {
  Measure m;
  m.lineHeight = face.lineSkip() * unit * spacing;
  // Kerning applies only within a line, so the first glyph of a line has none. layoutAt() advances
  // its pen by the same sums, which keeps drawn and measured widths equal.
  auto advance = [&](std::size_t i, std::size_t lineBegin) {
    float a = face.glyph(t[i], false).advance * unit;
    if (i > lineBegin) a += face.kerning(t[i - 1], t[i]) * unit;
    return a;
  };
  // Trailing blanks are cut before summing; otherwise they would push centred and right-aligned
  // lines to the left.
  auto widthOf = [&](std::size_t b, std::size_t e) {
    while (e > b && (t[e - 1] == U' ' || t[e - 1] == U'\t')) --e;
    float w = 0;
    for (std::size_t i = b; i < e; ++i) w += advance(i, b);
    return std::pair{e, w};
  };
  std::size_t para = 0;
  // The test includes t.size() so that an empty text gives one empty line and "a\n" gives two.
  while (para <= t.size()) {
    std::size_t paraEnd = t.find(U'\n', para);
    if (paraEnd == std::u32string::npos) paraEnd = t.size();
    std::size_t start = para;
    for (;;) {
      float w = 0;
      std::size_t i = start, lastBreak = std::u32string::npos;
      for (; i < paraEnd; ++i) {
        const float a = advance(i, start);
        // A space may hang over the edge without causing a break, and i > start puts at least one
        // character on each line, so the loop moves on even when maxWidth is tiny. The 0.01
        // absorbs rounding.
        if (wrap && i > start && t[i] != U' ' && w + a > maxWidth + 0.01f) break;
        w += a;
        if (t[i] == U' ') lastBreak = i;
      }
      std::size_t end = i;
      // Goes back to the last space, or splits the word when there is none. With glyphs 10 wide
      // and a limit of 35, "ab cd" overflows at 'c' and breaks after "ab", while "abcdef" breaks
      // after "abc".
      if (i < paraEnd && lastBreak != std::u32string::npos && lastBreak > start) end = lastBreak;
      auto [trimmed, width] = widthOf(start, end);
      m.lines.push_back({start, trimmed, width});
      m.width = std::max(m.width, width);
      if (end >= paraEnd) break;
      start = end;
      while (start < paraEnd && t[start] == U' ') ++start;
      // Only spaces were left, and they do not earn a line of their own.
      if (start >= paraEnd) break;
    }
    para = paraEnd + 1;
  }
  m.height = static_cast<float>(m.lines.size()) * m.lineHeight;
  return m;
}

int rasterPixels(int size, float rasterScale) {
  return std::max(1, static_cast<int>(std::lround(size * rasterScale)));
}

}  // namespace

// ---------------------------------------------------------------- Text
Text::Text(const Text& o)
    : Clonable<Text, Graphic>(o),
      shadowColor(o.shadowColor),
      shadowOffset(o.shadowOffset),
      outlineColor(o.outlineColor),
      outlineWidth(o.outlineWidth),
      text_(o.text_),
      font_(o.font_),
      fontSize_(o.fontSize_),
      style_(o.style_),
      alignment_(o.alignment_),
      wrap_(o.wrap_),
      truncate_(o.truncate_),
      lineSpacing_(o.lineSpacing_),
      bestFit_(o.bestFit_),
      bestMin_(o.bestMin_),
      bestMax_(o.bestMax_) {}

void Text::setBestFit(bool on, int minSize, int maxSize) {
  bestFit_ = on;
  // Limits in the wrong order collapse to the smaller one: 60 and 10 give 10 to 10.
  bestMin_ = std::max(1, std::min(minSize, maxSize));
  bestMax_ = std::max(bestMin_, maxSize);
}

std::string Text::faceName() const {
  if (style_ == FontStyle::Bold && font_.find("Bold") == std::string::npos) return font_ + "-Bold";
  return font_;
}

// Ignores best fit, but line breaks in the text still count. The unit is 1 because the face is
// opened at the font size itself.
Vec2 Text::preferredSize() {
  auto face = FontFace::get(faceName(), fontSize_);
  if (!face) return {};
  const Measure m = measure(*face, 1.f, decodeUtf8(text_), false, 0, lineSpacing_);
  return {m.width, m.height};
}

// The result lives in this object's single slot, so a call with another scale overwrites what an
// earlier reference shows. Colours, shadow and outline are left out of the key because paint()
// applies them afterwards.
const TextLayout& Text::layoutAt(float rasterScale) {
  const Rect r = rectTransform().rect();
  const std::string key =
      text_ + '\x1f' + faceName() + ' ' + std::to_string(fontSize_) + ' ' +
      std::to_string(static_cast<int>(alignment_)) + ' ' + std::to_string(wrap_) +
      std::to_string(truncate_) + ' ' + std::to_string(lineSpacing_) + ' ' + std::to_string(r.w) +
      ' ' + std::to_string(r.h) + ' ' + std::to_string(rasterScale) + ' ' +
      std::to_string(bestFit_) + ' ' + std::to_string(bestMin_) + ' ' + std::to_string(bestMax_);
  if (key == key_) return layout_;
  // Stored before the work is done, so a layout that found no font is kept too, as an empty one.
  key_ = key;
  layout_ = TextLayout{};
  const std::u32string t = decodeUtf8(text_);
  const std::string name = faceName();

  // The size: the given one, or the largest that fits the rectangle.
  int size = fontSize_;
  auto fits = [&](int s) {
    auto f = FontFace::get(name, rasterPixels(s, rasterScale));
    if (!f) return false;
    // Converts face pixels back to canvas pixels: size 28 at scale 1.5 uses a 42 pixel face and a
    // unit of 28/42.
    const float unit = static_cast<float>(s) / static_cast<float>(f->pixelSize());
    const Measure m = measure(*f, unit, t, wrap_, r.w, lineSpacing_);
    return m.height <= r.h + 0.01f && m.width <= r.w + 0.01f;
  };
  // Binary search, taking it that a size fits whenever a larger one does. From 10 to 60 it tries
  // 35; if that fits, 48; if that does not, 41. When nothing fits, the smallest size stays.
  if (bestFit_) {
    int lo = bestMin_, hi = bestMax_;
    size = bestMin_;
    while (lo <= hi) {
      const int mid = (lo + hi) / 2;
      if (fits(mid)) {
        size = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
  }
  auto face = FontFace::get(name, rasterPixels(size, rasterScale));
  if (!face) return layout_;
  const float unit = static_cast<float>(size) / static_cast<float>(face->pixelSize());
  const Measure m = measure(*face, unit, t, wrap_, r.w, lineSpacing_);
  layout_.face = face;
  layout_.fontSize = size;
  layout_.width = m.width;
  layout_.height = m.height;

  // The vertical fraction is 1 at the top and y points up. In a rectangle from 0 to 100, a block
  // 40 high starts at 100, 70 or 40 for upper, middle or lower; a block 140 high, centred, starts
  // at 120 and overhangs both edges equally.
  const Vec2 align = anchorFraction(alignment_);
  // Top of the block: at the top, centred, or resting on the bottom of the rectangle.
  const float top = r.y + r.h - (r.h - m.height) * (1.f - align.y);
  const float glyphHeight = face->height() * unit;
  for (std::size_t k = 0; k < m.lines.size(); ++k) {
    const Line& line = m.lines[k];
    const float lineTop = top - static_cast<float>(k) * m.lineHeight;
    // Lines are dropped whole, with half a pixel of tolerance. The block keeps the place and
    // height measured with all its lines.
    if (truncate_ && (lineTop - glyphHeight < r.y - 0.5f || lineTop > r.y + r.h + 0.5f)) continue;
    ++layout_.lines;
    float pen = r.x + (r.w - line.width) * align.x;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      if (i > line.begin) pen += face->kerning(t[i - 1], t[i]) * unit;
      const FontFace::Glyph& g = face->glyph(t[i], true);
      // Blanks take no quad but still move the pen.
      if (g.page >= 0) {
        TextLayout::Glyph out;
        out.rect = {pen + g.xOffset * unit, lineTop - g.src.h * unit, g.src.w * unit,
                    g.src.h * unit};
        out.page = g.page;
        out.src = g.src;
        layout_.glyphs.push_back(out);
      }
      pen += g.advance * unit;
    }
  }
  return layout_;
}

void Text::paint(UIPaint& p) {
  if (text_.empty()) return;
  const Color base{color_.r * p.multiply.r, color_.g * p.multiply.g, color_.b * p.multiply.b,
                   color_.a * p.multiply.a};
  // Shadow and outline fade with the text's alpha, so nothing is left to draw.
  if (base.a <= 0.f) return;
  const TextLayout& lay = layoutAt(p.rasterScale);
  if (!lay.face || lay.glyphs.empty()) return;

  struct Pass {
    Vec2 offset;
    Color color;
  };
  // Later passes cover earlier ones: shadow, outline, then the text itself.
  std::vector<Pass> passes;
  if (shadowColor.a > 0)
    passes.push_back(
        {shadowOffset, {shadowColor.r, shadowColor.g, shadowColor.b, shadowColor.a * base.a}});
  if (outlineColor.a > 0 && outlineWidth > 0) {
    const Color oc{outlineColor.r, outlineColor.g, outlineColor.b, outlineColor.a * base.a};
    // The outline is the text drawn eight times around a circle. The diagonal steps are shortened
    // to keep the same distance: width 2 gives 1.414 each way.
    const float w = outlineWidth, d = outlineWidth * 0.7071f;
    for (Vec2 o : {Vec2{w, 0}, Vec2{-w, 0}, Vec2{0, w}, Vec2{0, -w}, Vec2{d, d}, Vec2{-d, d},
                   Vec2{d, -d}, Vec2{-d, -d}})
      passes.push_back({o, oc});
  }
  passes.push_back({{0, 0}, base});

  // Snap the text to the target's pixel grid so glyphs drawn 1:1 stay sharp.
  Vec2 snap;
  {
    // The first glyph's top left corner decides one shift for the whole text, so the spacing
    // between glyphs is untouched. At 2 target pixels per point, 10.3 becomes 20.6, rounds to 21
    // and gives a shift of 0.2.
    const Vec2 s = p.screen({lay.glyphs[0].rect.x, lay.glyphs[0].rect.y + lay.glyphs[0].rect.h, 0});
    const float unitLen = std::hypot(p.toScreen.m[0], p.toScreen.m[1]);
    const float k = unitLen > 1e-6f ? p.rasterScale / unitLen : 1.f;  // target px per point
    if (k > 0) snap = Vec2{std::round(s.x * k) / k - s.x, std::round(s.y * k) / k - s.y};
  }

  for (int page = 0; page < lay.face->pageCount(); ++page) {
    std::shared_ptr<Texture> tex = lay.face->page(page);
    if (!tex || tex->width() <= 0 || tex->height() <= 0) continue;
    const float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
    std::vector<Vertex> v;
    std::vector<int> idx;
    for (const Pass& pass : passes)
      for (const TextLayout::Glyph& g : lay.glyphs) {
        // Pages are shared with other texts of this face, so some may hold none of these glyphs
        // and are not drawn.
        if (g.page != page) continue;
        const float x0 = g.rect.x + pass.offset.x, y0 = g.rect.y + pass.offset.y;
        const float x1 = x0 + g.rect.w, y1 = y0 + g.rect.h;
        // Divided by the texture's present size, because the page may have grown since the layout
        // was made; the pixel positions stay valid.
        const float u0 = g.src.x / tw, u1 = (g.src.x + g.src.w) / tw;
        const float v0 = g.src.y / th, v1 = (g.src.y + g.src.h) / th;
        const int b = static_cast<int>(v.size());
        // y points up while atlas rows run down, so the lower edge y0 takes the larger v1.
        v.push_back({p.screen({x0, y0, 0}) + snap, pass.color, {u0, v1}});
        v.push_back({p.screen({x1, y0, 0}) + snap, pass.color, {u1, v1}});
        v.push_back({p.screen({x1, y1, 0}) + snap, pass.color, {u1, v0}});
        v.push_back({p.screen({x0, y1, 0}) + snap, pass.color, {u0, v0}});
        idx.insert(idx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
      }
    if (!idx.empty()) p.dc.triangles(tex.get(), v, idx);
  }
}

}  // namespace p8
