/*
 * Renders a string with SDL_ttf and reduces it to a coverage mask trimmed to its visible pixels.
 * Open fonts are cached by size and weight in a map guarded by one mutex, which a render holds
 * until it returns, so renders run one at a time. The handles stay open until closeFonts empties
 * the map.
 */
#include "text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <mutex>
#include <utility>

namespace p8::assetgen {

namespace {
std::mutex gFontMutex;  // SDL_ttf and FreeType are not safe to share across threads
std::map<std::pair<int, bool>, TTF_Font*> gFonts;
}  // namespace

std::filesystem::path systemFontDir() { return "/usr/share/fonts/truetype/dejavu"; }

Mask renderText(const std::string& utf8, int pointSize, bool bold) {
  std::lock_guard<std::mutex> lock(gFontMutex);
  auto key = std::make_pair(pointSize, bold);
  // A reference into the map, so the assignment below fills the cache. A failed open leaves the
  // entry null, and the next call with that key tries again.
  TTF_Font*& font = gFonts[key];
  if (!font) {
    auto file = systemFontDir() / (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
    font = TTF_OpenFont(file.c_str(), pointSize);
    if (!font) {
      SDL_Log("assetgen: cannot open font %s: %s", file.c_str(), TTF_GetError());
      return {};
    }
  }
  SDL_Surface* raw = TTF_RenderUTF8_Blended(font, utf8.c_str(), SDL_Color{255, 255, 255, 255});
  if (!raw) {
    SDL_Log("assetgen: cannot render \"%s\": %s", utf8.c_str(), TTF_GetError());
    return {};
  }
  // RGBA32 means the bytes R, G, B, A in memory on either endianness, so alphaAt can read offset
  // 3.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!s) return {};
  // The box starts inside out: without ink, maxX stays below minX and the mask stays empty.
  int minX = s->w, minY = s->h, maxX = -1, maxY = -1;
  auto alphaAt = [&](int x, int y) {
    return static_cast<const uint8_t*>(s->pixels)[size_t(y) * s->pitch + x * 4 + 3];
  };
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x)
      if (alphaAt(x, y) > 0) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  Mask m;
  if (maxX >= minX) {
    // Both bounds are inclusive: ink in columns 3 to 7 gives a width of 5.
    m = Mask(maxX - minX + 1, maxY - minY + 1);
    for (int y = minY; y <= maxY; ++y)
      for (int x = minX; x <= maxX; ++x) m.at(x - minX, y - minY) = alphaAt(x, y) / 255.f;
  }
  SDL_FreeSurface(s);
  return m;
}

void closeFonts() {
  std::lock_guard<std::mutex> lock(gFontMutex);
  for (auto& [key, font] : gFonts)
    if (font) TTF_CloseFont(font);
  gFonts.clear();
}

}  // namespace p8::assetgen
