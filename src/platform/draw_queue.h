// The render system's path to the SDL renderer. Every draw is one command: a fill, a copy of
// a texture region, a triangle list or a clip change.
//
// In a window the commands go straight to the renderer. Off-screen (the software renderer
// drawing into its own surface, which keeps the last frame) the frame's commands are held
// until its end and compared one by one with the previous frame's. Where they all agree
// nothing is drawn; where some differ, only the area those cover (before and after) is drawn
// again, by every command that reaches into it, clipped to it. When the frames differ too
// much the frame is drawn whole, from a snapshot of its unchanged start where one is kept.
// A command whose every pixel a later opaque one overwrites (the table under a black cover)
// is neither drawn nor compared.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <span>
#include <utility>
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
  SDL_Surface* pixels = nullptr;        // tex's pixels, when they can be read (off-screen)
  SDL_Rect src{};                       // copy
  SDL_FRect dst{};                      // fill and copy
  double angle = 0;                     // copy, degrees clockwise
  SDL_Rect clip{};                      // clip
  // Geometry: ranges of the queue's vertex and index pools while held.
  std::uint32_t v0 = 0, nv = 0, i0 = 0, ni = 0;
};

class DrawQueue {
 public:
  DrawQueue() = default;
  ~DrawQueue();
  DrawQueue(const DrawQueue&) = delete;
  DrawQueue& operator=(const DrawQueue&) = delete;

  // `surface` is the software renderer's own target, or nullptr (a window). keepLayer: hold
  // the commands and draw only what changed (off-screen only).
  void begin(SDL_Renderer* r, SDL_Surface* surface, SDL_Color clear, bool keepLayer);
  void submit(const DrawCommand& c, std::span<const SDL_Vertex> verts = {},
              std::span<const int> idx = {});
  void end();
  // Forgets the last frame (the target changed under it).
  void reset() {
    prevValid_ = false;
    snapLen_ = 0;
  }
  // Destroys an SDL texture and a surface over its pixels (either may be null), or, when held
  // commands still use the texture, keeps both until they are drawn at the frame's end.
  static void destroyTexture(SDL_Texture* t, SDL_Surface* pixels = nullptr);

  // Share of the last frame's area that was drawn again (1 for a whole frame).
  double redrawnLastFrame() const { return redrawn_; }

 private:
  struct Entry {
    std::uint64_t hash;
    std::uint64_t shape;  // a fill's hash without its rectangle; 0 for other kinds
    SDL_Rect box;         // what it may touch, in target pixels, within its clip
    SDL_Rect exact;       // a fill's pixels (with shape)
    SDL_Rect solid;       // what it overwrites whatever lies under it (may be empty)
    bool hidden;          // every pixel it may touch is overwritten by later commands
  };
  void findHidden();
  void compare(const SDL_Rect& frame);
  void drawAll(std::size_t head);
  void capture(std::size_t n);
  void draw(const DrawCommand& c, std::span<const SDL_Vertex> verts, std::span<const int> idx);
  void drawHeld(const DrawCommand& c);
  void fill(const DrawCommand& c);
  bool blit(const DrawCommand& c);
  bool bounds(SDL_Rect& out) const;
  bool covers(const DrawCommand& c) const;
  void clearTarget();
  void setClip(bool on, const SDL_Rect& r);
  std::uint64_t hash(const DrawCommand& c, std::span<const SDL_Vertex> verts,
                     std::span<const int> idx) const;
  SDL_Rect box(const DrawCommand& c, std::span<const SDL_Vertex> verts) const;
  SDL_Rect solid(const DrawCommand& c) const;
  static SDL_Rect fillRect(const DrawCommand& c);

  SDL_Renderer* r_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  SDL_Color clear_{}, prevClear_{};
  bool keep_ = false;
  bool holding_ = false;
  bool prevValid_ = false;  // the target shows the frame prev_ describes
  bool needClear_ = false;  // the frame's clear is not drawn yet
  std::vector<Entry> prev_, cur_;
  bool heldClipOn_ = false;  // the clip the held commands so far ask for
  SDL_Rect heldClip_{};
  std::vector<DrawCommand> held_;
  // Destroyed once the held commands are drawn.
  std::vector<std::pair<SDL_Texture*, SDL_Surface*>> going_;
  void releaseGoing();        // destroys the textures that went mid-frame, with their pixels
  bool clearHidden_ = false;  // opaque commands cover the whole frame
  std::vector<SDL_Vertex> verts_;
  std::vector<int> idx_;
  double redrawn_ = 1;
  // The clip the commands ask for, and an extra clip to the area drawn again.
  bool clipOn_ = false;
  SDL_Rect clip_{};
  std::vector<SDL_Rect> damage_;  // this frame's damaged areas
  // The picture left by the first snapLen_ commands, unchanged since, for whole redraws.
  SDL_Surface* snap_ = nullptr;
  std::size_t snapLen_ = 0;
  std::vector<bool> snapHidden_;  // the commands left out of the snapshot as hidden
  bool damageOn_ = false;
  SDL_Rect area_{};  // the one being drawn again
};

}  // namespace p8
