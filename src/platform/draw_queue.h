// The render system's path to the SDL renderer. Every draw is one command: a fill, a copy of
// a texture region, a triangle list or a clip change.
//
// In a window the commands go straight to the renderer. Off-screen (the software renderer
// drawing into a surface) the queue also keeps the frame's unchanged bottom as a layer: each
// command is compared with the same command of the previous frame, and while they agree the
// command is held back. The picture left by the agreeing commands at the start of the frame
// is kept as a snapshot, and put back instead of drawing them again. The first command that
// differs draws what was held back (from the snapshot where it holds) and everything after it
// is drawn as it comes. The result is the same picture, pixel for pixel.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <span>
#include <vector>

namespace p8 {

struct DrawCommand {
  enum class Kind : std::uint8_t { Fill, Copy, Geometry, Clip };
  Kind kind = Kind::Fill;
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  SDL_RendererFlip flip = SDL_FLIP_NONE;
  bool clipOn = false;
  SDL_Color color{255, 255, 255, 255};  // fill colour, or the texture's colour and alpha mod
  SDL_Texture* tex = nullptr;           // copy and geometry (may be null for geometry)
  std::uint64_t texId = 0;              // what tex holds, unique for the process
  SDL_Rect src{};                       // copy
  SDL_FRect dst{};                      // fill and copy
  double angle = 0;                     // copy, degrees clockwise
  SDL_Rect clip{};                      // clip
  // Geometry: ranges of the queue's vertex and index pools while held back.
  std::uint32_t v0 = 0, nv = 0, i0 = 0, ni = 0;
};

class DrawQueue {
 public:
  DrawQueue() = default;
  ~DrawQueue();
  DrawQueue(const DrawQueue&) = delete;
  DrawQueue& operator=(const DrawQueue&) = delete;

  // `surface` is the software renderer's own target, or nullptr (a window): then nothing is
  // kept between frames.
  void begin(SDL_Renderer* r, SDL_Surface* surface, SDL_Color clear, bool keepLayer);
  void submit(const DrawCommand& c, std::span<const SDL_Vertex> verts = {},
              std::span<const int> idx = {});
  void end();
  // Forgets the kept layer (the target changed under it).
  void reset();

  // Commands of the last frame that were not drawn again (for the stats).
  std::size_t reusedLastFrame() const { return reused_; }

 private:
  void settle(std::size_t at);
  void draw(const DrawCommand& c, std::span<const SDL_Vertex> verts, std::span<const int> idx);
  void fill(const DrawCommand& c);
  void clearTarget();
  bool covers(const DrawCommand& c) const;
  std::uint64_t hash(const DrawCommand& c, std::span<const SDL_Vertex> verts,
                     std::span<const int> idx) const;
  void capture(std::size_t at);

  SDL_Renderer* r_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  SDL_Color clear_{};
  bool keep_ = false;
  bool holding_ = false;
  bool needClear_ = false;                 // the frame's clear is not drawn yet
  std::vector<std::uint64_t> prev_, cur_;  // per command; [0] stands for the clear colour
  std::vector<DrawCommand> held_;          // aligned with cur_ while holding back
  std::vector<SDL_Vertex> verts_;
  std::vector<int> idx_;
  SDL_Surface* snap_ = nullptr;
  std::size_t snapLen_ = 0;  // commands (with the clear) whose picture the snapshot holds
  std::size_t reused_ = 0;
  // The clip in force for the SDL calls made so far.
  bool clipOn_ = false;
  SDL_Rect clip_{};
};

}  // namespace p8
