#include "platform/draw_queue.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

namespace p8 {

DrawQueue::~DrawQueue() {
  if (snap_) SDL_FreeSurface(snap_);
}

void DrawQueue::reset() {
  prev_.clear();
  snapLen_ = 0;
}

void DrawQueue::begin(SDL_Renderer* r, SDL_Surface* surface, SDL_Color clear, bool keepLayer) {
  if (r != r_ || surface != surface_ || keepLayer != keep_) reset();
  r_ = r;
  surface_ = surface;
  keep_ = keepLayer && surface != nullptr;
  clear_ = clear;
  cur_.clear();
  held_.clear();
  verts_.clear();
  idx_.clear();
  SDL_RenderSetClipRect(r_, nullptr);
  clipOn_ = false;
  needClear_ = true;
  reused_ = 0;
  holding_ = false;
  if (!keep_) return;
  DrawCommand c;
  c.color = clear;
  const std::uint64_t h = hash(c, {}, {});
  cur_.push_back(h);
  held_.push_back(c);
  holding_ = !prev_.empty() && prev_[0] == h;
  if (!holding_) snapLen_ = 0;
}

void DrawQueue::submit(const DrawCommand& c, std::span<const SDL_Vertex> verts,
                       std::span<const int> idx) {
  if (keep_) {
    const std::size_t at = cur_.size();
    const std::uint64_t h = hash(c, verts, idx);
    cur_.push_back(h);
    if (holding_) {
      if (at < prev_.size() && prev_[at] == h) {
        DrawCommand& k = held_.emplace_back(c);
        k.v0 = std::uint32_t(verts_.size());
        k.nv = std::uint32_t(verts.size());
        k.i0 = std::uint32_t(idx_.size());
        k.ni = std::uint32_t(idx.size());
        verts_.insert(verts_.end(), verts.begin(), verts.end());
        idx_.insert(idx_.end(), idx.begin(), idx.end());
        return;
      }
      settle(at);
    }
  }
  draw(c, verts, idx);
}

void DrawQueue::end() {
  if (holding_) settle(held_.size());
  if (needClear_) clearTarget();
  SDL_RenderSetClipRect(r_, nullptr);
  clipOn_ = false;
  if (keep_) prev_.swap(cur_);
}

// The target now shows the first `at` commands of this frame (all held back so far): from
// the snapshot when it holds a part of them, else drawn from the clear on.
void DrawQueue::settle(std::size_t at) {
  holding_ = false;
  std::size_t from = 1;
  if (snap_ && snapLen_ >= 2 && snapLen_ <= at) {
    SDL_RenderFlush(r_);
    std::memcpy(surface_->pixels, snap_->pixels, std::size_t(surface_->pitch) * surface_->h);
    needClear_ = false;
    from = snapLen_;
    reused_ = snapLen_ - 1;
    // The clip the held-back commands left in force.
    clipOn_ = false;
    for (std::size_t i = 1; i < snapLen_; ++i)
      if (held_[i].kind == DrawCommand::Kind::Clip) {
        clipOn_ = held_[i].clipOn;
        clip_ = held_[i].clip;
      }
    SDL_RenderSetClipRect(r_, clipOn_ ? &clip_ : nullptr);
  }
  for (std::size_t i = from; i < at; ++i) {
    const DrawCommand& c = held_[i];
    draw(c, std::span<const SDL_Vertex>(verts_).subspan(c.v0, c.nv),
         std::span<const int>(idx_).subspan(c.i0, c.ni));
  }
  if (at >= 2 && at != snapLen_)
    capture(at);
  else if (at < 2)
    snapLen_ = 0;
}

void DrawQueue::capture(std::size_t at) {
  if (needClear_) clearTarget();
  SDL_RenderFlush(r_);
  if (!snap_ || snap_->w != surface_->w || snap_->h != surface_->h) {
    if (snap_) SDL_FreeSurface(snap_);
    snap_ =
        SDL_CreateRGBSurfaceWithFormat(0, surface_->w, surface_->h, 32, surface_->format->format);
    if (!snap_ || snap_->pitch != surface_->pitch) {
      if (snap_) SDL_FreeSurface(snap_);
      snap_ = nullptr;
      snapLen_ = 0;
      return;
    }
  }
  std::memcpy(snap_->pixels, surface_->pixels, std::size_t(surface_->pitch) * surface_->h);
  snapLen_ = at;
}

void DrawQueue::clearTarget() {
  needClear_ = false;
  SDL_RenderSetClipRect(r_, nullptr);
  SDL_SetRenderDrawColor(r_, clear_.r, clear_.g, clear_.b, 255);
  SDL_RenderClear(r_);
  SDL_RenderSetClipRect(r_, clipOn_ ? &clip_ : nullptr);
}

void DrawQueue::draw(const DrawCommand& c, std::span<const SDL_Vertex> verts,
                     std::span<const int> idx) {
  if (needClear_ && c.kind != DrawCommand::Kind::Clip) {
    // Off-screen, a first picture that covers the frame makes the clear needless.
    if (keep_ && !clipOn_ && covers(c))
      needClear_ = false;
    else
      clearTarget();
  }
  switch (c.kind) {
    case DrawCommand::Kind::Clip:
      clipOn_ = c.clipOn;
      clip_ = c.clip;
      SDL_RenderSetClipRect(r_, clipOn_ ? &clip_ : nullptr);
      return;
    case DrawCommand::Kind::Fill:
      fill(c);
      return;
    case DrawCommand::Kind::Copy:
      SDL_SetTextureBlendMode(c.tex, c.mode);
      SDL_SetTextureColorMod(c.tex, c.color.r, c.color.g, c.color.b);
      SDL_SetTextureAlphaMod(c.tex, c.color.a);
      SDL_RenderCopyExF(r_, c.tex, &c.src, &c.dst, c.angle, nullptr, c.flip);
      SDL_SetTextureColorMod(c.tex, 255, 255, 255);
      SDL_SetTextureAlphaMod(c.tex, 255);
      return;
    case DrawCommand::Kind::Geometry:
      if (c.tex)
        SDL_SetTextureBlendMode(c.tex, c.mode);
      else
        SDL_SetRenderDrawBlendMode(r_, c.mode);
      SDL_RenderGeometry(r_, c.tex, verts.data(), int(verts.size()),
                         idx.empty() ? nullptr : idx.data(), int(idx.size()));
      return;
  }
}

bool DrawQueue::covers(const DrawCommand& c) const {
  const bool solid =
      c.mode == SDL_BLENDMODE_NONE ||
      (c.kind == DrawCommand::Kind::Fill && c.mode == SDL_BLENDMODE_BLEND && c.color.a == 255);
  if (!solid || !surface_ || c.angle != 0) return false;
  if (c.kind != DrawCommand::Kind::Fill && c.kind != DrawCommand::Kind::Copy) return false;
  // A whole-pixel rectangle covers exactly; keep a pixel of margin for a fractional one.
  const SDL_FRect& d = c.dst;
  const bool whole = d.x == float(int(d.x)) && d.y == float(int(d.y)) && d.w == float(int(d.w)) &&
                     d.h == float(int(d.h));
  const float m = whole ? 0.f : 1.f;
  return d.x <= 0 && d.y <= 0 && d.x + d.w >= float(surface_->w) + m &&
         d.y + d.h >= float(surface_->h) + m;
}

void DrawQueue::fill(const DrawCommand& c) {
  const bool mine = keep_ && (c.mode == SDL_BLENDMODE_BLEND || c.mode == SDL_BLENDMODE_NONE);
  if (!mine) {
    SDL_SetRenderDrawBlendMode(r_, c.mode);
    SDL_SetRenderDrawColor(r_, c.color.r, c.color.g, c.color.b, c.color.a);
    SDL_RenderFillRectF(r_, &c.dst);
    return;
  }
  // Straight into the surface, with the software renderer's rounding of the rectangle and
  // its blend arithmetic, but without its per-pixel format unpacking.
  SDL_RenderFlush(r_);
  SDL_Rect r{int(c.dst.x), int(c.dst.y), std::max(int(c.dst.w), 1), std::max(int(c.dst.h), 1)};
  SDL_Rect bounds{0, 0, surface_->w, surface_->h}, out;
  if (clipOn_ && !SDL_IntersectRect(&bounds, &clip_, &bounds)) return;
  if (!SDL_IntersectRect(&r, &bounds, &out)) return;
  const unsigned a = c.color.a;
  if (c.mode == SDL_BLENDMODE_NONE || a == 255) {
    SDL_FillRect(surface_, &out, SDL_MapRGBA(surface_->format, c.color.r, c.color.g, c.color.b, a));
    return;
  }
  auto mul = [](unsigned x, unsigned y) { return (x * y) / 255; };
  const unsigned inva = 255 - a;
  const unsigned pr = mul(c.color.r, a), pg = mul(c.color.g, a), pb = mul(c.color.b, a);
  for (int y = out.y; y < out.y + out.h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(surface_->pixels) +
                                                 std::ptrdiff_t(y) * surface_->pitch);
    for (int x = out.x; x < out.x + out.w; ++x) {
      const std::uint32_t p = row[x];
      const unsigned sa = mul(inva, p >> 24) + a, sr = mul(inva, (p >> 16) & 0xFF) + pr;
      const unsigned sg = mul(inva, (p >> 8) & 0xFF) + pg, sb = mul(inva, p & 0xFF) + pb;
      row[x] = (sa << 24) | (sr << 16) | (sg << 8) | sb;
    }
  }
}

std::uint64_t DrawQueue::hash(const DrawCommand& c, std::span<const SDL_Vertex> verts,
                              std::span<const int> idx) const {
  // Every field that changes what is drawn, without padding bytes or pointers.
  struct Key {
    std::uint64_t texId;
    double angle;
    float dst[4];
    std::int32_t src[4], clip[4];
    std::uint8_t kind, mode, flip, clipOn, r, g, b, a;
  } k{};
  k.texId = c.texId;
  k.angle = c.angle;
  k.dst[0] = c.dst.x, k.dst[1] = c.dst.y, k.dst[2] = c.dst.w, k.dst[3] = c.dst.h;
  k.src[0] = c.src.x, k.src[1] = c.src.y, k.src[2] = c.src.w, k.src[3] = c.src.h;
  k.clip[0] = c.clip.x, k.clip[1] = c.clip.y, k.clip[2] = c.clip.w, k.clip[3] = c.clip.h;
  k.kind = std::uint8_t(c.kind), k.mode = std::uint8_t(c.mode), k.flip = std::uint8_t(c.flip);
  k.clipOn = c.clipOn, k.r = c.color.r, k.g = c.color.g, k.b = c.color.b, k.a = c.color.a;
  static_assert(sizeof(Key) == 8 + 8 + 16 + 32 + 8);
  using H = std::hash<std::string_view>;
  std::uint64_t h = H()(std::string_view(reinterpret_cast<const char*>(&k), sizeof k));
  static_assert(sizeof(SDL_Vertex) == 20);
  if (!verts.empty())
    h = h * 0x9E3779B97F4A7C15ull ^
        H()(std::string_view(reinterpret_cast<const char*>(verts.data()), verts.size_bytes()));
  if (!idx.empty())
    h = h * 0x9E3779B97F4A7C15ull ^
        H()(std::string_view(reinterpret_cast<const char*>(idx.data()), idx.size_bytes()));
  return h;
}

}  // namespace p8
