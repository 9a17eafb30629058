#include "platform/draw_queue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace p8 {

namespace {
DrawQueue* gHolding = nullptr;  // the queue holding a frame's commands, if any

SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
  if (a.w <= 0 || a.h <= 0) return b;
  if (b.w <= 0 || b.h <= 0) return a;
  SDL_Rect out;
  SDL_UnionRect(&a, &b, &out);
  return out;
}

SDL_Rect outerBox(float x0, float y0, float x1, float y1) {
  // One pixel of margin for SDL's rounding of fractional edges.
  const int l = int(std::floor(x0)) - 1, t = int(std::floor(y0)) - 1;
  return SDL_Rect{l, t, int(std::ceil(x1)) + 1 - l, int(std::ceil(y1)) + 1 - t};
}
}  // namespace

DrawQueue::~DrawQueue() {
  if (gHolding == this) gHolding = nullptr;
  releaseGoing();
  if (snap_) SDL_FreeSurface(snap_);
}

void DrawQueue::begin(SDL_Renderer* r, SDL_Surface* surface, SDL_Color clear, bool keepLayer) {
  if (r != r_ || surface != surface_ || (keepLayer && surface) != keep_) reset();
  r_ = r;
  surface_ = surface;
  keep_ = keepLayer && surface != nullptr;
  clear_ = clear;
  cur_.clear();
  held_.clear();
  verts_.clear();
  idx_.clear();
  clipOn_ = damageOn_ = false;
  setClip(false, {});
  needClear_ = true;
  holding_ = keep_;
  heldClipOn_ = false;
  if (holding_) gHolding = this;
}

void DrawQueue::submit(const DrawCommand& c, std::span<const SDL_Vertex> verts,
                       std::span<const int> idx) {
  if (!holding_) {
    draw(c, verts, idx);
    return;
  }
  // A command's hash takes in the clip it is drawn under, so commands that agree draw the
  // same pixels, and a clip change by itself damages nothing.
  if (c.kind == DrawCommand::Kind::Clip) {
    heldClipOn_ = c.clipOn;
    heldClip_ = c.clip;
  }
  DrawCommand keyed = c;
  keyed.clipOn = heldClipOn_;
  keyed.clip = heldClipOn_ ? heldClip_ : SDL_Rect{};
  Entry e{hash(keyed, verts, idx), 0, box(c, verts), {}, solid(c), false};
  SDL_Rect within{0, 0, surface_->w, surface_->h};
  if (heldClipOn_ && !SDL_IntersectRect(&heldClip_, &within, &within)) within = SDL_Rect{};
  if (!SDL_IntersectRect(&e.box, &within, &e.box)) e.box = SDL_Rect{};
  if (!SDL_IntersectRect(&e.solid, &within, &e.solid)) e.solid = SDL_Rect{};
  if (c.kind == DrawCommand::Kind::Fill &&
      (c.mode == SDL_BLENDMODE_BLEND || c.mode == SDL_BLENDMODE_NONE)) {
    // Drawn by fill() below, on exactly these pixels.
    e.exact = fillRect(c);
    if (!SDL_IntersectRect(&e.exact, &within, &e.exact)) e.exact = SDL_Rect{};
    keyed.dst = SDL_FRect{};
    e.shape = hash(keyed, {}, {}) | 1;
  }
  cur_.push_back(e);
  DrawCommand& k = held_.emplace_back(c);
  k.v0 = std::uint32_t(verts_.size());
  k.nv = std::uint32_t(verts.size());
  k.i0 = std::uint32_t(idx_.size());
  k.ni = std::uint32_t(idx.size());
  verts_.insert(verts_.end(), verts.begin(), verts.end());
  idx_.insert(idx_.end(), idx.begin(), idx.end());
}

void DrawQueue::destroyTexture(SDL_Texture* t, SDL_Surface* pixels) {
  DrawQueue* q = gHolding;
  if (t && q && q->holding_ &&
      std::any_of(q->held_.begin(), q->held_.end(),
                  [t](const DrawCommand& c) { return c.tex == t; })) {
    q->going_.emplace_back(t, pixels);
    return;
  }
  if (t) SDL_DestroyTexture(t);
  SDL_FreeSurface(pixels);
}

namespace {
// Damaged areas: a few rectangles, merged where they meet (and the closest pair when too many).
void addDamage(std::vector<SDL_Rect>& rects, SDL_Rect r, const SDL_Rect& frame) {
  if (r.w <= 0 || r.h <= 0 || !SDL_IntersectRect(&r, &frame, &r)) return;
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < rects.size(); ++i) {
      const SDL_Rect grown{rects[i].x - 8, rects[i].y - 8, rects[i].w + 16, rects[i].h + 16};
      if (SDL_HasIntersection(&grown, &r)) {
        r = unite(r, rects[i]);
        rects.erase(rects.begin() + std::ptrdiff_t(i));
        merged = true;
        break;
      }
    }
  }
  rects.push_back(r);
  constexpr std::size_t kMost = 16;
  while (rects.size() > kMost) {
    std::size_t bi = 0, bj = 1;
    double best = 1e300;
    for (std::size_t i = 0; i < rects.size(); ++i)
      for (std::size_t j = i + 1; j < rects.size(); ++j) {
        const SDL_Rect u = unite(rects[i], rects[j]);
        const double growth =
            double(u.w) * u.h - double(rects[i].w) * rects[i].h - double(rects[j].w) * rects[j].h;
        if (growth < best) best = growth, bi = i, bj = j;
      }
    const SDL_Rect u = unite(rects[bi], rects[bj]);
    rects.erase(rects.begin() + std::ptrdiff_t(bj));
    rects.erase(rects.begin() + std::ptrdiff_t(bi));
    addDamage(rects, u, frame);
  }
}
}  // namespace

namespace {
// What is left of r around o, a part of it: the bands above and below o, and beside it.
std::array<SDL_Rect, 4> around(const SDL_Rect& r, const SDL_Rect& o) {
  return {
      SDL_Rect{r.x, r.y, r.w, o.y - r.y}, SDL_Rect{r.x, o.y + o.h, r.w, r.y + r.h - (o.y + o.h)},
      SDL_Rect{r.x, o.y, o.x - r.x, o.h}, SDL_Rect{o.x + o.w, o.y, r.x + r.w - (o.x + o.w), o.h}};
}

// Whether the rectangles cover every pixel of r.
bool coveredBy(const SDL_Rect& r, std::span<const SDL_Rect> by) {
  if (r.w <= 0 || r.h <= 0) return true;
  for (std::size_t i = 0; i < by.size(); ++i) {
    SDL_Rect o;
    if (!SDL_IntersectRect(&r, &by[i], &o)) continue;
    if (o.x == r.x && o.y == r.y && o.w == r.w && o.h == r.h) return true;
    const auto rest = by.subspan(i + 1);
    for (const SDL_Rect& p : around(r, o))
      if (!coveredBy(p, rest)) return false;
    return true;
  }
  return false;
}

// The parts of a that b leaves uncovered (at most four).
void addDifference(std::vector<SDL_Rect>& rects, const SDL_Rect& a, const SDL_Rect& b,
                   const SDL_Rect& frame) {
  SDL_Rect o;
  if (a.w <= 0 || a.h <= 0) return;
  if (!SDL_IntersectRect(&a, &b, &o)) {
    addDamage(rects, a, frame);
    return;
  }
  for (const SDL_Rect& p : around(a, o)) addDamage(rects, p, frame);
}
}  // namespace

// Walks the frame back to front, keeping the largest opaque rectangles seen so far.
void DrawQueue::findHidden() {
  constexpr std::size_t kMost = 6;
  SDL_Rect over[kMost];
  std::size_t n = 0;
  for (std::size_t i = cur_.size(); i-- > 0;) {
    Entry& e = cur_[i];
    e.hidden = coveredBy(e.box, std::span<const SDL_Rect>(over, n));
    if (e.hidden || e.solid.w <= 0 || e.solid.h <= 0) continue;
    const double area = double(e.solid.w) * e.solid.h;
    if (n < kMost) {
      over[n++] = e.solid;
    } else {
      std::size_t least = 0;
      for (std::size_t k = 1; k < n; ++k)
        if (double(over[k].w) * over[k].h < double(over[least].w) * over[least].h) least = k;
      if (double(over[least].w) * over[least].h < area) over[least] = e.solid;
    }
  }
  const SDL_Rect frame{0, 0, surface_->w, surface_->h};
  clearHidden_ = coveredBy(frame, std::span<const SDL_Rect>(over, n));
}

// The areas where this frame's picture may differ from the last one's.
void DrawQueue::compare(const SDL_Rect& frame) {
  damage_.clear();
  auto changed = [&](const Entry* now, const Entry* was) {
    const bool seenNow = now && !now->hidden, seenWas = was && !was->hidden;
    if (seenNow && seenWas && now->shape && now->shape == was->shape) {
      // The same fill moved or resized: only what it covers in one frame and not the other.
      addDifference(damage_, now->exact, was->exact, frame);
      addDifference(damage_, was->exact, now->exact, frame);
      return;
    }
    if (seenNow) addDamage(damage_, now->box, frame);
    if (seenWas) addDamage(damage_, was->box, frame);
  };
  if (prev_.size() == cur_.size()) {
    for (std::size_t i = 0; i < cur_.size(); ++i)
      if (cur_[i].hash != prev_[i].hash) changed(&cur_[i], &prev_[i]);
    return;
  }
  // Commands came or went: pair the two lists in order, looking a few commands ahead for
  // where they agree again; what is left unpaired is damaged.
  constexpr std::size_t kLookAhead = 24;
  std::size_t i = 0, j = 0;
  const std::size_t n = cur_.size(), m = prev_.size();
  while (i < n && j < m) {
    if (cur_[i].hash == prev_[j].hash) {
      ++i, ++j;
      continue;
    }
    std::size_t skipCur = 0, skipPrev = 0;
    for (std::size_t d = 1; d <= kLookAhead && !skipCur && !skipPrev; ++d) {
      if (i + d < n && cur_[i + d].hash == prev_[j].hash)
        skipCur = d;
      else if (j + d < m && cur_[i].hash == prev_[j + d].hash)
        skipPrev = d;
    }
    if (!skipCur && !skipPrev) skipCur = skipPrev = 1;
    for (; skipCur; --skipCur) changed(&cur_[i++], nullptr);
    for (; skipPrev; --skipPrev) changed(nullptr, &prev_[j++]);
  }
  for (; i < n; ++i) changed(&cur_[i], nullptr);
  for (; j < m; ++j) changed(nullptr, &prev_[j]);
}

void DrawQueue::end() {
  if (holding_) {
    holding_ = false;
    gHolding = nullptr;
    const int W = surface_->w, H = surface_->h;
    const SDL_Rect frame{0, 0, W, H};
    findHidden();
    bool whole = !prevValid_ || prevClear_.r != clear_.r || prevClear_.g != clear_.g ||
                 prevClear_.b != clear_.b;
    damage_.clear();
    if (!whole) compare(frame);
    // The commands at the start that did not change (the table under a fade, say).
    std::size_t head = 0;
    if (!whole)
      while (head < std::min(cur_.size(), prev_.size()) && cur_[head].hash == prev_[head].hash)
        ++head;
    if (head < snapLen_) snapLen_ = 0;  // the picture under the snapshot changed
    for (std::size_t i = 0; i < snapLen_; ++i)
      if (snapHidden_[i] && !cur_[i].hidden) snapLen_ = 0;  // it lacks what now shows
    double area = 0;
    for (const SDL_Rect& r : damage_) area += double(r.w) * r.h;
    if (area > 0.6 * W * H) whole = true;
    if (whole) {
      drawAll(head);
      redrawn_ = 1;
    } else {
      // Only the damaged areas, each from the clear colour up by every command reaching it.
      SDL_RenderFlush(r_);
      needClear_ = false;
      for (const SDL_Rect& d : damage_) {
        if (!clearHidden_) {
          SDL_SetClipRect(surface_, nullptr);  // the renderer leaves its last clip on the surface
          SDL_FillRect(surface_, &d,
                       SDL_MapRGBA(surface_->format, clear_.r, clear_.g, clear_.b, 255));
        }
        damageOn_ = true;
        area_ = d;
        setClip(false, {});
        for (std::size_t i = 0; i < held_.size(); ++i) {
          const DrawCommand& c = held_[i];
          if (c.kind == DrawCommand::Kind::Clip ||
              (!cur_[i].hidden && SDL_HasIntersection(&cur_[i].box, &d)))
            drawHeld(c);
        }
        damageOn_ = false;
        SDL_RenderFlush(r_);
      }
      redrawn_ = area / (double(W) * H);  // 0: the same frame again, already shown
    }
    needClear_ = false;
    prev_.swap(cur_);
    prevValid_ = true;
    prevClear_ = clear_;
  } else {
    if (needClear_) clearTarget();
    if (keep_) prevValid_ = false;  // drawn partly straight through: not described by cur_
    redrawn_ = 1;
  }
  clipOn_ = damageOn_ = false;
  setClip(false, {});
  if (!going_.empty()) {
    SDL_RenderFlush(r_);
    releaseGoing();
  }
}

void DrawQueue::releaseGoing() {
  for (auto [t, px] : going_) {
    SDL_DestroyTexture(t);
    SDL_FreeSurface(px);
  }
  going_.clear();
}

void DrawQueue::drawAll(std::size_t head) {
  // Opaque commands covering the frame make the clear needless, but not under a snapshot
  // taken on the way: those commands may have gone when it is used.
  needClear_ = !clearHidden_ || (head >= 2 && head > snapLen_);
  clipOn_ = damageOn_ = false;
  setClip(false, {});
  std::size_t from = 0;
  if (snap_ && snapLen_ > 0 && snapLen_ <= head) {
    // The unchanged start as it was drawn before, with the clip it left.
    SDL_RenderFlush(r_);
    std::memcpy(surface_->pixels, snap_->pixels, std::size_t(surface_->pitch) * surface_->h);
    needClear_ = false;
    for (std::size_t i = 0; i < snapLen_; ++i)
      if (held_[i].kind == DrawCommand::Kind::Clip) setClip(held_[i].clipOn, held_[i].clip);
    from = snapLen_;
  }
  for (std::size_t i = from; i < held_.size(); ++i) {
    if (i == head && head >= 2 && head > snapLen_) capture(head);
    if (held_[i].kind == DrawCommand::Kind::Clip || !cur_[i].hidden) drawHeld(held_[i]);
  }
  if (needClear_) clearTarget();
}

// Keeps the target as the first `n` commands left it.
void DrawQueue::capture(std::size_t n) {
  if (needClear_) clearTarget();
  SDL_RenderFlush(r_);
  if (!snap_) {
    snap_ =
        SDL_CreateRGBSurfaceWithFormat(0, surface_->w, surface_->h, 32, surface_->format->format);
    if (snap_ && snap_->pitch != surface_->pitch) {
      SDL_FreeSurface(snap_);
      snap_ = nullptr;
    }
  }
  if (!snap_) return;
  std::memcpy(snap_->pixels, surface_->pixels, std::size_t(surface_->pitch) * surface_->h);
  snapLen_ = n;
  snapHidden_.resize(n);
  for (std::size_t i = 0; i < n; ++i) snapHidden_[i] = cur_[i].hidden;
}

void DrawQueue::drawHeld(const DrawCommand& c) {
  draw(c, std::span<const SDL_Vertex>(verts_).subspan(c.v0, c.nv),
       std::span<const int>(idx_).subspan(c.i0, c.ni));
}

// The renderer's clip: the commands' own, within the damaged area while that is drawn again.
void DrawQueue::setClip(bool on, const SDL_Rect& r) {
  clipOn_ = on;
  clip_ = r;
  if (!r_) return;
  if (!on && !damageOn_) {
    SDL_RenderSetClipRect(r_, nullptr);
    return;
  }
  SDL_Rect eff = on ? r : area_;
  if (on && damageOn_ && !SDL_IntersectRect(&r, &area_, &eff)) eff = SDL_Rect{};
  // SDL takes an empty clip for no clip: clip to a point outside the frame instead.
  if (eff.w <= 0 || eff.h <= 0) eff = SDL_Rect{-10, -10, 1, 1};
  SDL_RenderSetClipRect(r_, &eff);
}

void DrawQueue::clearTarget() {
  needClear_ = false;
  SDL_RenderSetClipRect(r_, nullptr);
  SDL_SetRenderDrawColor(r_, clear_.r, clear_.g, clear_.b, 255);
  SDL_RenderClear(r_);
  setClip(clipOn_, clip_);
}

void DrawQueue::draw(const DrawCommand& c, std::span<const SDL_Vertex> verts,
                     std::span<const int> idx) {
  if (c.kind == DrawCommand::Kind::Clip) {
    setClip(c.clipOn, c.clip);
    return;
  }
  if (needClear_) {
    // Off-screen, a first picture that covers the frame makes the clear needless.
    if (keep_ && !clipOn_ && covers(c))
      needClear_ = false;
    else
      clearTarget();
  }
  switch (c.kind) {
    case DrawCommand::Kind::Clip:
      return;
    case DrawCommand::Kind::Fill:
      fill(c);
      return;
    case DrawCommand::Kind::Copy:
      if (keep_ && c.pixels && blit(c)) return;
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

namespace {
// Scales every channel of n pixels by inva / 255 (rounded down) and adds `add`, which
// cannot carry from one channel into the next.
void blendRow(std::uint32_t* row, int n, std::uint32_t inva, std::uint32_t add) {
  int x = 0;
#ifdef __SSE2__
  // Four pixels at a time, a channel to each 16-bit lane.
  const __m128i ia = _mm_set1_epi16(short(inva)), one = _mm_set1_epi16(1),
                zero = _mm_setzero_si128(), plus = _mm_set1_epi32(int(add));
  for (; x + 4 <= n; x += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), ia);
    __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), ia);
    lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(lo, one), _mm_srli_epi16(lo, 8)), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(hi, one), _mm_srli_epi16(hi, 8)), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x),
                     _mm_add_epi8(_mm_packus_epi16(lo, hi), plus));
  }
#endif
  // Two channels at a time in the 16-bit lanes of a word.
  constexpr std::uint32_t kLanes = 0x00FF00FF, kOne = 0x00010001;
  for (; x < n; ++x) {
    const std::uint32_t p = row[x];
    std::uint32_t rb = (p & kLanes) * inva, ag = ((p >> 8) & kLanes) * inva;
    rb = ((rb + kOne + ((rb >> 8) & kLanes)) >> 8) & kLanes;
    ag = ((ag + kOne + ((ag >> 8) & kLanes)) >> 8) & kLanes;
    row[x] = (rb | (ag << 8)) + add;
  }
}
}  // namespace

// Where drawing may reach now: the frame, within the commands' clip and the area drawn again.
bool DrawQueue::bounds(SDL_Rect& out) const {
  out = SDL_Rect{0, 0, surface_->w, surface_->h};
  if (clipOn_ && !SDL_IntersectRect(&clip_, &out, &out)) return false;
  if (damageOn_ && !SDL_IntersectRect(&area_, &out, &out)) return false;
  return true;
}

namespace {
// The software renderer's copies of ARGB8888 pixels onto ARGB8888, with its arithmetic.
// Blended without a tint, as its own alpha blitter does it.
void blendRowPlain(const std::uint32_t* s, std::uint32_t* d, int n) {
  int x = 0;
#ifdef __SSE2__
  // Four pixels at a time, a channel to each 16-bit lane; the alpha channel blends as if its
  // source were 255.
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255),
                opaque = _mm_set1_epi32(int(0xFF000000u)), clear = _mm_setzero_si128();
  for (; x + 4 <= n; x += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
    const __m128i a32 = _mm_srli_epi32(p, 24);
    const __m128i none = _mm_cmpeq_epi32(a32, clear);
    if (_mm_movemask_epi8(none) == 0xFFFF) continue;
    const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
    const __m128i all = _mm_cmpeq_epi32(a32, _mm_set1_epi32(255));
    const __m128i sp = _mm_or_si128(p, opaque);
    auto half = [&](__m128i sv, __m128i dv, __m128i pv) {
      const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pv, 0xFF), 0xFF);
      return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(sv, a), 8),
                           _mm_srli_epi16(_mm_mullo_epi16(dv, _mm_sub_epi16(full, a)), 8));
    };
    const __m128i lo =
        half(_mm_unpacklo_epi8(sp, zero), _mm_unpacklo_epi8(q, zero), _mm_unpacklo_epi8(p, zero));
    const __m128i hi =
        half(_mm_unpackhi_epi8(sp, zero), _mm_unpackhi_epi8(q, zero), _mm_unpackhi_epi8(p, zero));
    __m128i out = _mm_packus_epi16(lo, hi);
    out = _mm_or_si128(_mm_and_si128(all, p), _mm_andnot_si128(all, out));
    out = _mm_or_si128(_mm_and_si128(none, q), _mm_andnot_si128(none, out));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), out);
  }
#endif
  for (; x < n; ++x) {
    const std::uint32_t p = s[x], a = p >> 24;
    if (a == 0) continue;
    if (a == 255) {
      d[x] = p;
      continue;
    }
    const std::uint32_t q = d[x], ia = 255 - a;
    auto ch = [&](int k) { return (((p >> k) & 0xFF) * a >> 8) + (((q >> k) & 0xFF) * ia >> 8); };
    d[x] = (((a * 255 >> 8) + ((q >> 24) * ia >> 8)) << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
  }
}

// Tinted, added, or replaced with a tint: as its general blitter does it.
void blendRowTinted(const std::uint32_t* s, std::uint32_t* d, int n, SDL_BlendMode mode,
                    SDL_Color tint) {
  const unsigned mr = tint.r, mg = tint.g, mb = tint.b, ma = tint.a;
  int x = 0;
#ifdef __SSE2__
  // Four pixels at a time, a channel to each 16-bit lane; x / 255 as (x + 1 + (x >> 8)) >> 8.
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), full = _mm_set1_epi16(255);
  const __m128i mod = _mm_set_epi16(short(ma), short(mr), short(mg), short(mb), short(ma),
                                    short(mr), short(mg), short(mb));
  const __m128i alphaLane = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  auto div255 = [&](__m128i v) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, one), _mm_srli_epi16(v, 8)), 8);
  };
  auto half = [&](__m128i sv, __m128i dv) {
    sv = div255(_mm_mullo_epi16(sv, mod));
    if (mode == SDL_BLENDMODE_NONE) return sv;
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sv, 0xFF), 0xFF);
    // Colour times its alpha; the alpha lane times 255, which keeps it.
    sv = div255(_mm_mullo_epi16(
        sv, _mm_or_si128(_mm_andnot_si128(alphaLane, a), _mm_and_si128(alphaLane, full))));
    if (mode == SDL_BLENDMODE_BLEND)
      return _mm_add_epi16(sv, div255(_mm_mullo_epi16(dv, _mm_sub_epi16(full, a))));
    const __m128i sum = _mm_min_epi16(_mm_add_epi16(sv, dv), full);
    return _mm_or_si128(_mm_andnot_si128(alphaLane, sum), _mm_and_si128(alphaLane, dv));
  };
  for (; x + 4 <= n; x += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
    const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
    const __m128i lo = half(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(q, zero));
    const __m128i hi = half(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(q, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; x < n; ++x) {
    const std::uint32_t p = s[x];
    unsigned sr = (p >> 16) & 0xFF, sg = (p >> 8) & 0xFF, sb = p & 0xFF, sa = p >> 24;
    sr = sr * mr / 255, sg = sg * mg / 255, sb = sb * mb / 255, sa = sa * ma / 255;
    if (mode == SDL_BLENDMODE_NONE) {
      d[x] = (sa << 24) | (sr << 16) | (sg << 8) | sb;
      continue;
    }
    if (sa < 255) sr = sr * sa / 255, sg = sg * sa / 255, sb = sb * sa / 255;
    const std::uint32_t q = d[x];
    unsigned dr = (q >> 16) & 0xFF, dg = (q >> 8) & 0xFF, db = q & 0xFF, da = q >> 24;
    if (mode == SDL_BLENDMODE_BLEND) {
      const unsigned ia = 255 - sa;
      dr = sr + ia * dr / 255, dg = sg + ia * dg / 255, db = sb + ia * db / 255;
      da = sa + ia * da / 255;
    } else {
      dr = std::min(255u, sr + dr), dg = std::min(255u, sg + dg), db = std::min(255u, sb + db);
    }
    d[x] = (da << 24) | (dr << 16) | (dg << 8) | db;
  }
}
}  // namespace

// A copy one texture pixel to one target pixel, done here rather than through the renderer,
// whose per-copy set-up outweighs the small copies a partial frame is made of.
bool DrawQueue::blit(const DrawCommand& c) {
  if (c.angle != 0 || c.flip != SDL_FLIP_NONE) return false;
  if (c.mode != SDL_BLENDMODE_NONE && c.mode != SDL_BLENDMODE_BLEND && c.mode != SDL_BLENDMODE_ADD)
    return false;
  const SDL_FRect& d = c.dst;
  if (d.x != float(int(d.x)) || d.y != float(int(d.y)) || d.w != float(c.src.w) ||
      d.h != float(c.src.h))
    return false;
  const SDL_Surface* px = c.pixels;
  if (px->format->format != SDL_PIXELFORMAT_ARGB8888 || c.src.x < 0 || c.src.y < 0 ||
      c.src.x + c.src.w > px->w || c.src.y + c.src.h > px->h)
    return false;
  SDL_RenderFlush(r_);  // what the renderer holds goes first
  const SDL_Rect to{int(d.x), int(d.y), c.src.w, c.src.h};
  SDL_Rect within, o;
  if (!bounds(within) || !SDL_IntersectRect(&to, &within, &o)) return true;
  const bool tinted = c.color.r != 255 || c.color.g != 255 || c.color.b != 255 || c.color.a != 255;
  for (int y = 0; y < o.h; ++y) {
    const auto* s = reinterpret_cast<const std::uint32_t*>(
                        static_cast<const Uint8*>(px->pixels) +
                        std::ptrdiff_t(c.src.y + o.y - to.y + y) * px->pitch) +
                    (c.src.x + o.x - to.x);
    auto* t = reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(surface_->pixels) +
                                               std::ptrdiff_t(o.y + y) * surface_->pitch) +
              o.x;
    if (tinted || c.mode == SDL_BLENDMODE_ADD)
      blendRowTinted(s, t, o.w, c.mode, c.color);
    else if (c.mode == SDL_BLENDMODE_BLEND)
      blendRowPlain(s, t, o.w);
    else
      std::memcpy(t, s, std::size_t(o.w) * 4);
  }
  return true;
}

SDL_Rect DrawQueue::fillRect(const DrawCommand& c) {
  return SDL_Rect{int(c.dst.x), int(c.dst.y), std::max(int(c.dst.w), 1), std::max(int(c.dst.h), 1)};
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
  SDL_SetClipRect(surface_, nullptr);  // clipped here; the renderer sets its own again
  const SDL_Rect r = fillRect(c);
  SDL_Rect within, out;
  if (!bounds(within) || !SDL_IntersectRect(&r, &within, &out)) return;
  const unsigned a = c.color.a;
  if (c.mode == SDL_BLENDMODE_NONE || a == 255) {
    SDL_FillRect(surface_, &out,
                 SDL_MapRGBA(surface_->format, c.color.r, c.color.g, c.color.b, Uint8(a)));
    return;
  }
  // Each channel becomes x * (255 - a) / 255 (rounded down) plus the colour's share;
  // x / 255 is (x + 1 + (x >> 8)) >> 8 for these x.
  auto mul = [](unsigned x, unsigned y) { return (x * y) / 255; };
  const std::uint32_t inva = 255 - a;
  const std::uint32_t add =
      (a << 24) | (mul(c.color.r, a) << 16) | (mul(c.color.g, a) << 8) | mul(c.color.b, a);
  for (int y = out.y; y < out.y + out.h; ++y)
    blendRow(reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(surface_->pixels) +
                                              std::ptrdiff_t(y) * surface_->pitch) +
                 out.x,
             out.w, inva, add);
}

// The pixels a command sets whatever lies under them: an opaque fill, or a copy that
// replaces (placed on whole pixels; a pixel in from a fractional edge).
SDL_Rect DrawQueue::solid(const DrawCommand& c) const {
  const bool fill =
      c.kind == DrawCommand::Kind::Fill &&
      (c.mode == SDL_BLENDMODE_NONE || (c.mode == SDL_BLENDMODE_BLEND && c.color.a == 255));
  if (fill) return fillRect(c);
  if (c.kind != DrawCommand::Kind::Copy || c.mode != SDL_BLENDMODE_NONE || c.angle != 0 ||
      c.flip != SDL_FLIP_NONE)
    return SDL_Rect{};
  const SDL_FRect& d = c.dst;
  const bool whole = d.x == float(int(d.x)) && d.y == float(int(d.y)) && d.w == float(int(d.w)) &&
                     d.h == float(int(d.h));
  if (whole) return SDL_Rect{int(d.x), int(d.y), int(d.w), int(d.h)};
  const int x0 = int(std::ceil(d.x)) + 1, y0 = int(std::ceil(d.y)) + 1;
  const int x1 = int(std::floor(d.x + d.w)) - 1, y1 = int(std::floor(d.y + d.h)) - 1;
  return x1 > x0 && y1 > y0 ? SDL_Rect{x0, y0, x1 - x0, y1 - y0} : SDL_Rect{};
}

SDL_Rect DrawQueue::box(const DrawCommand& c, std::span<const SDL_Vertex> verts) const {
  switch (c.kind) {
    case DrawCommand::Kind::Clip:
      return SDL_Rect{};
    case DrawCommand::Kind::Fill:
      return outerBox(c.dst.x, c.dst.y, c.dst.x + c.dst.w, c.dst.y + c.dst.h);
    case DrawCommand::Kind::Copy: {
      if (c.angle == 0) return outerBox(c.dst.x, c.dst.y, c.dst.x + c.dst.w, c.dst.y + c.dst.h);
      const double a = c.angle * 3.14159265358979323846 / 180;
      const float ca = float(std::fabs(std::cos(a))), sa = float(std::fabs(std::sin(a)));
      const float hx = 0.5f * (c.dst.w * ca + c.dst.h * sa) + 1,
                  hy = 0.5f * (c.dst.w * sa + c.dst.h * ca) + 1;
      const float cx = c.dst.x + c.dst.w * 0.5f, cy = c.dst.y + c.dst.h * 0.5f;
      return outerBox(cx - hx, cy - hy, cx + hx, cy + hy);
    }
    case DrawCommand::Kind::Geometry: {
      if (verts.empty()) return SDL_Rect{};
      float x0 = verts[0].position.x, x1 = x0, y0 = verts[0].position.y, y1 = y0;
      for (const SDL_Vertex& v : verts) {
        x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
        y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
      }
      return outerBox(x0, y0, x1, y1);
    }
  }
  return SDL_Rect{0, 0, surface_->w, surface_->h};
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
