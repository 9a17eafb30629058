// The software renderer's shortcuts (the kept bottom layer, solid fills, baked turns, whole
// pixels, no clear under the background) against drawing every call through SDL as it comes:
// the same frames, pixel for pixel, but for edges moved by at most one pixel.
#include "fast_drawing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/app.h"
#include "platform/draw_queue.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/scenes.h"
#include "platform/time.h"

namespace p8 {
void registerShowcaseScene();

namespace {

TEST(FastDrawing, ShowcaseFramesMatchTheReferenceWhileTheBreakRolls) {
  AppOptions o;
  o.mode = RunMode::Offscreen;
  App app(o);
  app.setClock(std::make_unique<VirtualClock>());  // the same frames however loaded
  registerShowcaseScene();
  SceneManager::loadScene("Showcase");
  app.runFrames(20);
  int partialFrames = 0;
  for (int round = 0; round < 4; ++round) {
    app.runFrames(7);
    partialFrames += RenderSystem::get().stats().redrawn < 1;
    const FrameDiff d = compareWithReference();
    EXPECT_TRUE(d.within()) << "round " << round << ": " << d.describe();
  }
  EXPECT_GT(partialFrames, 0) << "no frame was drawn in part";
}

// The copies the queue blends itself come out as the software renderer's would, to the bit:
// every blend mode, plain and tinted, over a target of mixed colours and alpha.
TEST(FastDrawing, QueueCopiesMatchTheRenderersArithmetic) {
  constexpr int kW = 64, kH = 64;
  auto surface = [] {
    return SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  };
  auto paint = [](SDL_Surface* s, std::uint32_t seed) {
    auto* px = static_cast<std::uint32_t*>(s->pixels);
    for (int i = 0; i < kW * kH; ++i) {
      seed = seed * 1664525u + 1013904223u;
      // Every alpha, with fully clear and fully opaque pixels common.
      const std::uint32_t a = (i % 7 == 0) ? 0 : (i % 7 == 1) ? 255 : seed >> 24;
      px[i] = (a << 24) | (seed >> 8 & 0xFFFFFF);
    }
  };
  SDL_Surface* under = surface();
  paint(under, 7);
  struct Case {
    SDL_BlendMode mode;
    SDL_Color tint;
  };
  const Case cases[] = {
      {SDL_BLENDMODE_NONE, {255, 255, 255, 255}},  {SDL_BLENDMODE_NONE, {200, 90, 30, 120}},
      {SDL_BLENDMODE_BLEND, {255, 255, 255, 255}}, {SDL_BLENDMODE_BLEND, {255, 255, 255, 77}},
      {SDL_BLENDMODE_BLEND, {40, 180, 250, 255}},  {SDL_BLENDMODE_ADD, {255, 255, 255, 255}},
      {SDL_BLENDMODE_ADD, {250, 120, 10, 200}}};
  for (const Case& c : cases) {
    SDL_Surface* mine = surface();
    SDL_Surface* theirs = surface();
    SDL_Renderer* rm = SDL_CreateSoftwareRenderer(mine);
    SDL_Renderer* rt = SDL_CreateSoftwareRenderer(theirs);
    ASSERT_TRUE(rm && rt) << SDL_GetError();
    // The same pictures in both renderers; the queue reads them through surfaces over them.
    SDL_Surface* views[2][2] = {};
    SDL_Texture* tex[2][2] = {};
    for (int k = 0; k < 2; ++k)
      for (int i = 0; i < 2; ++i) {
        SDL_Renderer* r = k ? rt : rm;
        tex[k][i] =
            SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kW, kH);
        void* mem = nullptr;
        int pitch = 0;
        ASSERT_EQ(SDL_LockTexture(tex[k][i], nullptr, &mem, &pitch), 0) << SDL_GetError();
        views[k][i] =
            SDL_CreateRGBSurfaceWithFormatFrom(mem, kW, kH, 32, pitch, SDL_PIXELFORMAT_ARGB8888);
        if (i == 0) {
          SDL_BlitSurface(under, nullptr, views[k][i], nullptr);  // no blend: the bytes as they are
        } else {
          paint(views[k][i], 99);
        }
        SDL_UnlockTexture(tex[k][i]);
      }
    DrawCommand bottom;
    bottom.kind = DrawCommand::Kind::Copy;
    bottom.mode = SDL_BLENDMODE_NONE;
    bottom.src = SDL_Rect{0, 0, kW, kH};
    bottom.dst = SDL_FRect{0, 0, kW, kH};
    DrawCommand top = bottom;
    top.mode = c.mode;
    top.color = c.tint;
    // Off by a few pixels, so that the copy is clipped at two edges.
    top.src = SDL_Rect{0, 0, kW - 5, kH - 3};
    top.dst = SDL_FRect{5, 3, kW - 5, kH - 3};
    DrawQueue q;
    q.begin(rm, mine, SDL_Color{0, 0, 0, 255}, true);
    bottom.tex = tex[0][0], bottom.texId = 1, bottom.pixels = views[0][0];
    top.tex = tex[0][1], top.texId = 2, top.pixels = views[0][1];
    q.submit(bottom);
    q.submit(top);
    q.end();
    SDL_RenderFlush(rm);
    SDL_SetTextureBlendMode(tex[1][0], SDL_BLENDMODE_NONE);
    SDL_RenderCopyF(rt, tex[1][0], &bottom.src, &bottom.dst);
    SDL_SetTextureBlendMode(tex[1][1], c.mode);
    SDL_SetTextureColorMod(tex[1][1], c.tint.r, c.tint.g, c.tint.b);
    SDL_SetTextureAlphaMod(tex[1][1], c.tint.a);
    SDL_RenderCopyF(rt, tex[1][1], &top.src, &top.dst);
    SDL_RenderFlush(rt);
    int differ = 0;
    for (int y = 0; y < kH; ++y)
      differ += std::memcmp(static_cast<Uint8*>(mine->pixels) + y * mine->pitch,
                            static_cast<Uint8*>(theirs->pixels) + y * theirs->pitch, kW * 4) != 0;
    EXPECT_EQ(differ, 0) << "mode " << c.mode << " tint " << int(c.tint.r) << "," << int(c.tint.g)
                         << "," << int(c.tint.b) << "," << int(c.tint.a) << ": rows differ";
    for (auto& k : tex)
      for (SDL_Texture* t : k) SDL_DestroyTexture(t);
    for (auto& k : views)
      for (SDL_Surface* v : k) SDL_FreeSurface(v);
    SDL_DestroyRenderer(rm);
    SDL_DestroyRenderer(rt);
    SDL_FreeSurface(mine);
    SDL_FreeSurface(theirs);
  }
  SDL_FreeSurface(under);
}

// Frames drawn through the queue one after another come out as each drawn afresh, also when
// a snapshot of a frame's unchanged start was kept while opaque fills covered the rest of it
// and those fills are gone when the snapshot is used.
TEST(FastDrawing, QueuedFramesMatchFramesDrawnAfresh) {
  constexpr int kW = 80, kH = 60;
  auto fill = [](float x, float y, float w, float h, SDL_Color c) {
    DrawCommand f;
    f.kind = DrawCommand::Kind::Fill;
    f.dst = SDL_FRect{x, y, w, h};
    f.color = c;
    return f;
  };
  const DrawCommand top = fill(0, 0, kW, kH / 2, {200, 30, 30, 255});
  const DrawCommand mark = fill(5, 5, 10, 10, {30, 200, 30, 255});
  auto veil = [&](Uint8 a) { return fill(0, 0, kW, kH, {30, 30, 200, a}); };
  const std::vector<std::vector<DrawCommand>> frames = {
      {top, mark, veil(40), fill(0, kH / 2, kW, kH / 2, {250, 250, 0, 255})},
      {top, mark, veil(90), fill(0, kH / 2, kW, kH / 2, {0, 250, 250, 255})},
      {top, mark, veil(140)},  // the bottom cover gone: the clear colour under the veil
      {top, mark, veil(141)}};
  SDL_Surface* kept = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(kept);
  ASSERT_TRUE(r) << SDL_GetError();
  DrawQueue q;
  for (std::size_t n = 0; n < frames.size(); ++n) {
    q.begin(r, kept, SDL_Color{0, 0, 0, 255}, true);
    for (const DrawCommand& c : frames[n]) q.submit(c);
    q.end();
    SDL_Surface* fresh = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* rf = SDL_CreateSoftwareRenderer(fresh);
    DrawQueue once;
    once.begin(rf, fresh, SDL_Color{0, 0, 0, 255}, true);
    for (const DrawCommand& c : frames[n]) once.submit(c);
    once.end();
    int differ = 0;
    for (int y = 0; y < kH; ++y)
      differ += std::memcmp(static_cast<Uint8*>(kept->pixels) + y * kept->pitch,
                            static_cast<Uint8*>(fresh->pixels) + y * fresh->pitch, kW * 4) != 0;
    EXPECT_EQ(differ, 0) << "frame " << n << ": rows differ";
    SDL_DestroyRenderer(rf);
    SDL_FreeSurface(fresh);
  }
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(kept);
}

}  // namespace
}  // namespace p8
