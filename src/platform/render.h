// Drawing: textures, sprites, materials, sorting layers and the render system that draws
// every visible drawer once per frame through SDL's 2D renderer.
//
// Coordinates. World drawers live in world units; the camera (camera.h) maps them to the
// screen. Everything on the screen side - DrawContext, Rect, pointer positions - is in
// *screen points*: pixels of the fixed design resolution (kDesignWidth x kDesignHeight),
// origin at the bottom-left corner, +y up. The window scales the design frame to fit,
// letterboxed, so one screen point is the same fraction of the view on every device.
// Texture regions (Sprite::rect) are in texture pixels from the image's top-left corner.
//
// Order. Each frame the render system draws, after clearing to the main camera's background
// colour, every registered Drawable sorted by (sorting layer, order in layer, depth far to
// near, registration order). World drawers (sprite, mesh, line, particles) register
// themselves while active and enabled. An interface canvas registers itself as a Drawable
// too: a screen-space canvas uses the layer "UI" (drawn after all world layers).
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/app.h"
#include "platform/math.h"
#include "platform/object.h"

namespace p8 {

class Camera;
class DrawQueue;
class Window;

// The design frame every scene is laid out for; the window scales it to fit.
constexpr int kDesignWidth = 1280;
constexpr int kDesignHeight = 720;

// A rectangle in screen points: (x, y) is the bottom-left corner.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  constexpr bool contains(Vec2 p) const {
    return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h;
  }
  constexpr Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
  constexpr Vec2 min() const { return {x, y}; }
  constexpr Vec2 max() const { return {x + w, y + h}; }
  constexpr bool operator==(const Rect&) const = default;
};

// An axis-aligned box in world space (a drawer's extent).
struct Bounds {
  Vec3 center;
  Vec3 extents;  // half the size
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  Vec3 size() const { return extents * 2.f; }
  static Bounds fromMinMax(Vec3 lo, Vec3 hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
};

// ----------------------------------------------------------------------------- textures

// An image shared by every user. Its pixel size is known in every run mode (also headless);
// the GPU copy is made on the first draw and dropped when the render target goes away.
class Texture {
 public:
  // data/textures/<name>.png (or the exact file when name has an extension), cached by name.
  // A missing or unreadable file logs once and gives a magenta placeholder of 64x64.
  static std::shared_ptr<Texture> load(std::string_view name);
  // A texture made from pixels, e.g. rendered text; takes ownership of the surface.
  static std::shared_ptr<Texture> fromSurface(SDL_Surface* surface, std::string name = {});
  // A 4x4 texture of one colour (white by default), cached per colour.
  static std::shared_ptr<Texture> solid(Color c = {1, 1, 1, 1});
  // A white disc fading to clear at its edge (highlights, glows, default particles).
  static std::shared_ptr<Texture> softDot();
  // Forgets cached textures nobody else holds (a scene load calls it).
  static void trimCache();

  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int width() const { return w_; }
  int height() const { return h_; }
  const std::string& name() const { return name_; }
  bool isPlaceholder() const { return placeholder_; }
  // Every pixel fully opaque (drawn without blending when its tint is opaque too); decodes.
  bool opaque() {
    pixels();
    return opaque_;
  }
  // Whether every pixel has the same colour (checked for small textures only); decodes.
  bool uniform(SDL_Color& c) {
    pixels();
    c = SDL_Color{Uint8(uniformColor_ >> 16), Uint8(uniformColor_ >> 8), Uint8(uniformColor_),
                  Uint8(uniformColor_ >> 24)};
    return uniform_;
  }
  // Whether its pixels are in memory (a file texture is decoded on first use).
  bool inMemory() const { return pixels_ || gpu_; }
  // Decodes the file textures among these that are not in memory yet, in parallel.
  static void decode(std::span<Texture* const> textures);
  // The renderer's copy, uploaded on first use; nullptr when it cannot be made. `software`:
  // r is the software renderer (its copy then holds the pixels).
  SDL_Texture* sdlTexture(SDL_Renderer* r, bool software);
  // Drops the renderer's copy (the render target is going away).
  void releaseGpu();
  // Drops the pixels and the renderer's copy of a file texture (read again when drawn);
  // false for one made in memory or a placeholder, which keeps them.
  bool unload();
  // Unique for the life of the process (a freed texture's address may be reused).
  std::uint64_t serial() const { return serial_; }
  // Its pixels (ARGB8888), read from the file on first use and again when they were
  // dropped; a placeholder of the same size when the file cannot be read. Once uploaded to
  // the software renderer they are the renderer's own copy (held once).
  SDL_Surface* pixels();

 private:
  Texture() = default;
  SDL_Surface* readFile() const;
  void adopt(SDL_Surface* s);
  std::string name_;
  std::string file_;  // the image file, for textures that can be read again
  int w_ = 0, h_ = 0;
  bool placeholder_ = false;
  bool opaque_ = false;
  bool scanned_ = false;  // opaque_ and uniform_ are known
  bool uniform_ = false;
  std::uint32_t uniformColor_ = 0;  // ARGB
  SDL_Surface* pixels_ = nullptr;   // kept until uploaded, and for later targets
  bool shared_ = false;             // pixels_ lies over the software renderer's copy
  SDL_Texture* gpu_ = nullptr;
  SDL_Renderer* gpuOwner_ = nullptr;
  std::uint64_t serial_ = 0;
  friend struct TextureFactory;
};

// ----------------------------------------------------------------------------- sprites

// A region of a texture with a pivot and a pixel density: what a sprite drawer or an
// interface image shows.
struct Sprite {
  std::string name;
  std::shared_ptr<Texture> texture;
  SDL_Rect rect{0, 0, 0, 0};    // texture pixels, from the top-left; empty = whole texture
  Vec2 pivot{0.5f, 0.5f};       // fraction of the region, from its bottom-left
  float pixelsPerUnit = 100.f;  // texture pixels per world unit
  std::array<int, 4> border{0, 0, 0, 0};  // left, bottom, right, top: nine-slice insets in pixels

  // The whole of data/textures/<name>.png as a sprite (placeholder when missing).
  static std::shared_ptr<Sprite> load(std::string_view name, float pixelsPerUnit = 100.f,
                                      Vec2 pivot = {0.5f, 0.5f});
  // A region of a texture.
  static std::shared_ptr<Sprite> region(std::shared_ptr<Texture> tex, SDL_Rect rect,
                                        float pixelsPerUnit = 100.f, Vec2 pivot = {0.5f, 0.5f});
  SDL_Rect pixelRect() const;  // rect with an empty one resolved to the whole texture
  Vec2 size() const;           // in world units at scale 1
};
using SpriteRef = std::shared_ptr<Sprite>;

// ----------------------------------------------------------------------------- shaders

// How a material draws. Each kind reads the material properties it names.
enum class ShaderKind {
  Sprite,    // texture x colour x vertex colour, alpha blended (the default)
  Unlit,     // same, for meshes (quads, background planes)
  Additive,  // texture x colour added to what is below (glows, sparks)
  Lit,       // sphere meshes: diffuse light, rim and a specular highlight ("_Gloss" 0..1)
  Shine,  // sprite plus a bright diagonal band at "_ShineLocation" (0..1 across, <0 or >1 hidden),
          // "_ShineWidth" (fraction of the width, default 0.25)
  Pulse,  // sprite whose alpha breathes with the global "UnscaledTime" ("_PulseSpeed" Hz,
          // default 0.5; "_PulseMin" lowest alpha factor, default 0.35)
};

// Shader property names: ids, and the global float table every material may read.
class Shader {
 public:
  static int propertyToID(std::string_view name);  // stable for the whole process
  static void setGlobalFloat(int id, float value);
  static void setGlobalFloat(std::string_view name, float value);
  static float getGlobalFloat(int id, float fallback = 0.f);
  static float getGlobalFloat(std::string_view name, float fallback = 0.f);
  static ShaderKind find(std::string_view name);  // "Sprites/Default", "Lit", "Shine", ...
};

// Appearance of a drawer: a shader kind, a colour, a main texture with offset and scale,
// and named float properties. Drawers share a material until one asks for its own copy.
class Material {
 public:
  explicit Material(ShaderKind shader = ShaderKind::Sprite, std::string name = {});
  ~Material() { life_->alive = false; }
  Material(const Material&) = delete;
  Material& operator=(const Material&) = delete;
  static std::shared_ptr<Material> create(ShaderKind shader = ShaderKind::Sprite,
                                          std::string name = {});
  std::shared_ptr<Material> copy() const;

  std::string name;
  ShaderKind shader = ShaderKind::Sprite;
  Color color{1, 1, 1, 1};
  std::shared_ptr<Texture> mainTexture;  // "_MainTex"
  Vec2 mainTextureOffset{0, 0};
  Vec2 mainTextureScale{1, 1};

  // "_MainTex" is the only texture property; other names are logged once and ignored.
  void setTexture(std::string_view prop, std::shared_ptr<Texture> tex);
  std::shared_ptr<Texture> getTexture(std::string_view prop) const;
  void setTextureOffset(std::string_view prop, Vec2 offset);
  Vec2 getTextureOffset(std::string_view prop) const;
  void setFloat(std::string_view prop, float v) { setFloat(Shader::propertyToID(prop), v); }
  void setFloat(int id, float v) { floats_[id] = v; }
  float getFloat(std::string_view prop, float fallback = 0.f) const {
    return getFloat(Shader::propertyToID(prop), fallback);
  }
  float getFloat(int id, float fallback = 0.f) const;
  bool hasFloat(std::string_view prop) const;
  // "_Color" is the material colour.
  void setColor(std::string_view prop, Color c);
  Color getColor(std::string_view prop) const;

  const std::shared_ptr<Life>& life() const { return life_; }

 private:
  std::unordered_map<int, float> floats_;
  std::shared_ptr<Life> life_ = std::make_shared<Life>();
};
using MaterialRef = std::shared_ptr<Material>;

// ----------------------------------------------------------------------------- sorting layers

// Named sorting layers in draw order. Defaults, back to front:
// "Background", "Default", "tableLayer", "Foreground", "UI".
class SortingLayers {
 public:
  static int id(std::string_view name);  // its place in the order; unknown names log once → Default
  static const std::string& name(int id);
  static bool has(std::string_view name);
  // Replaces the order (a project setting); "Default" is added when missing.
  static void define(std::vector<std::string> backToFront);
  static int count();
};

// ----------------------------------------------------------------------------- drawing

enum class Blend { Alpha, Additive, Multiply, None };

// One vertex of a triangle list in screen points; uv in 0..1 of the texture.
struct Vertex {
  Vec2 pos;
  Color color{1, 1, 1, 1};
  Vec2 uv;
};

// A triangle or quad in screen points handed to the target. Made by the render system for
// each Drawable while it draws; valid only inside draw().
class DrawContext {
 public:
  virtual ~DrawContext() = default;

  // The camera of this pass (nullptr when the scene has none: world drawers then skip).
  virtual Camera* camera() const = 0;
  // World point to screen point through the pass camera.
  Vec2 worldToScreen(Vec3 world) const;
  // Screen points per world unit at the camera's scale (orthographic: the same everywhere).
  float pixelsPerUnit() const;
  Vec2 screenSize() const { return {float(kDesignWidth), float(kDesignHeight)}; }

  // Triangles; texture may be null (plain colour). Indices may be empty (vertices in threes).
  virtual void triangles(Texture* tex, std::span<const Vertex> verts, std::span<const int> idx,
                         Blend blend = Blend::Alpha) = 0;
  // A textured quad: corners bottom-left, bottom-right, top-right, top-left; uv as a
  // rectangle of the texture (u0, v0 at the bottom-left corner, v from the image's top).
  virtual void quad(Texture* tex, const std::array<Vec2, 4>& corners, Vec2 uv0, Vec2 uv1, Color c,
                    Blend blend = Blend::Alpha);
  // An axis-aligned rectangle of one colour.
  void fillRect(Rect r, Color c, Blend blend = Blend::Alpha);
  // A sprite's region in the given corners with a material's look (shine, pulse, additive);
  // material may be null (plain sprite). flipX/flipY mirror the region.
  void sprite(const Sprite& s, const std::array<Vec2, 4>& corners, Color c,
              const Material* material = nullptr, bool flipX = false, bool flipY = false);
  // A sprite placed into a screen rectangle (interface images).
  void sprite(const Sprite& s, Rect r, Color c, const Material* material = nullptr);
  // A nine-slice sprite stretched to r with its borders kept at `borderScale` pixels per
  // texture pixel.
  void slicedSprite(const Sprite& s, Rect r, Color c, float borderScale = 1.f,
                    const Material* material = nullptr);
  // A thick segment between two screen points with round-free square ends.
  void line(Vec2 a, Vec2 b, float width, Color c, Blend blend = Blend::Alpha);

  // Clipping to a screen rectangle (scroll views); nested clips intersect.
  virtual void pushClip(Rect r) = 0;
  virtual void popClip() = 0;
  // An alpha factor applied to every colour drawn until popped (canvas groups); nests.
  void pushAlpha(float a) { alpha_.push_back(alpha() * a); }
  void popAlpha() {
    if (!alpha_.empty()) alpha_.pop_back();
  }
  float alpha() const { return alpha_.empty() ? 1.f : alpha_.back(); }

  // Frames drawn so far; triangles submitted this frame (for the stats).
  std::int64_t trianglesThisFrame = 0;

 protected:
  std::vector<float> alpha_;
};

// Sort key of a Drawable.
struct DrawKey {
  int layer = 0;    // SortingLayers::id
  int order = 0;    // order in layer
  float depth = 0;  // view depth: larger is farther, drawn first
};

// Anything the render system draws.
class Drawable {
 public:
  Drawable() = default;
  Drawable(const Drawable&) {}  // a copy is not registered until it is enabled
  Drawable& operator=(const Drawable&) = delete;
  virtual ~Drawable();
  virtual DrawKey drawKey() const = 0;
  virtual void draw(DrawContext& dc) = 0;
  // Registration with the current app's render system (drawers do this on enable/disable).
  void registerDrawable();
  void unregisterDrawable();
  bool registeredDrawable() const { return registered_; }

 private:
  bool registered_ = false;
  std::uint64_t drawSeq_ = 0;
  friend class RenderSystem;
};

// Base of the world drawers: a component with a material, a sorting layer and an order.
class Drawer : public Component, public Drawable {
 public:
  const std::string& sortingLayerName() const { return SortingLayers::name(sortingLayer_); }
  void setSortingLayerName(std::string_view name) { sortingLayer_ = SortingLayers::id(name); }
  int sortingLayerID() const { return sortingLayer_; }
  int sortingOrder() const { return sortingOrder_; }
  void setSortingOrder(int o) { sortingOrder_ = o; }

  // The drawer's own material: copied from the shared one on first call, so changes stay here.
  Material& material();
  const MaterialRef& sharedMaterial() const { return material_; }
  void setSharedMaterial(MaterialRef m) {
    material_ = std::move(m);
    ownMaterial_ = false;
  }
  void setMaterial(MaterialRef m) { setSharedMaterial(std::move(m)); }

  // World extent of what it draws.
  virtual Bounds bounds() const = 0;
  DrawKey drawKey() const override;
  // Whether a world point lies between the camera's near and far planes.
  static bool inDepthRange(const Camera& cam, Vec3 world);

  void onEnable() override { registerDrawable(); }
  void onDisable() override { unregisterDrawable(); }
  void onDestroy() override { unregisterDrawable(); }

 protected:
  Drawer() = default;
  Drawer(const Drawer& o)
      : Component(o),
        Drawable(o),
        sortingLayer_(o.sortingLayer_),
        sortingOrder_(o.sortingOrder_),
        material_(o.material_ && o.ownMaterial_ ? o.material_->copy() : o.material_),
        ownMaterial_(o.ownMaterial_) {}
  int sortingLayer_ = SortingLayers::id("Default");
  int sortingOrder_ = 0;
  MaterialRef material_;
  bool ownMaterial_ = false;
};

// ----------------------------------------------------------------------------- render system

// Frame statistics, for --stats and the benchmarks.
struct RenderStats {
  int drawables = 0;
  std::int64_t triangles = 0;
  float redrawn = 1;  // share of the last frame's area drawn again (off-screen: less than 1
                      // when only what changed was drawn)
};

// The engine service that owns the render target (a window, an off-screen surface, or none
// headless), the drawables and the global shader floats, and draws in frame step 7.
class RenderSystem : public App::System {
 public:
  RenderSystem();
  ~RenderSystem() override;

  static RenderSystem& get();  // of the current app

  // The window (Window mode); nullptr otherwise.
  Window* window() const { return window_.get(); }
  // The SDL renderer in use; nullptr headless (until a screenshot needs one).
  SDL_Renderer* sdlRenderer() const { return renderer_; }
  // Makes an off-screen target if there is none (headless screenshots); false on failure.
  bool ensureTarget();

  void addDrawable(Drawable& d);
  void removeDrawable(Drawable& d);
  std::size_t drawableCount() const { return drawables_.size(); }

  // Saves the frame being drawn as PNG at the end of this frame's drawing (also headless:
  // that frame is then drawn off-screen). Folders are not created. Returns false when the
  // request cannot be queued (empty path).
  bool captureScreenshot(std::string path);
  // Draws the current scene now into the target (read it with readPixels); false when there
  // is none.
  bool drawNow();
  // Draws the current scene now into the target and saves it; false on failure.
  bool renderToFile(const std::string& path);
  // Reads the pixels of the last drawn frame (before present) as ARGB8888 values, top row first.
  bool readPixels(std::vector<std::uint32_t>& out, int& w, int& h);
  // The RGBA colour of a screen point of the last drawn frame (tests).
  Color pixelAt(Vec2 screen);

  // Global shader floats (Shader::setGlobalFloat writes here).
  std::unordered_map<int, float>& globalFloats() { return globals_; }

  const RenderStats& stats() const { return stats_; }

  // The software renderer's shortcuts: only the changed part of an off-screen frame drawn,
  // solid colours filled, turns and flips baked into scaled copies placed on whole pixels, no
  // clear under a full-frame picture. On by default; off draws every call through SDL as it
  // comes (the reference the shortcuts are checked against).
  void setFastDrawing(bool on) { fast_ = on; }

  // App::System
  void render() override;
  void endFrame() override;
  void sceneLoaded() override;
  int order() const override { return system_order::kRender; }

 private:
  void createTarget();
  void drawFrame();
  bool saveIfRequested();  // false when a requested file could not be written

  std::unique_ptr<Window> window_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for callbacks into the window
  SDL_Surface* surface_ = nullptr;                              // off-screen target
  SDL_Renderer* renderer_ = nullptr;
  bool targetTried_ = false;
  std::vector<Drawable*> drawables_;
  std::uint64_t nextSeq_ = 1;
  std::unordered_map<int, float> globals_;
  std::vector<std::string> captures_;
  bool frameDrawn_ = false;
  RenderStats stats_;
  std::vector<std::pair<DrawKey, Drawable*>> sorted_;
  std::int64_t frameNo_ = 0;

 public:
  // Scaled and tinted copies of texture regions for the software renderer, which otherwise
  // scales with nearest sampling, and scales and tints slowly: a region drawn at the same size
  // and colour two frames running is scaled (smoothly) and tinted once, then copied 1:1 on
  // the blitter's fast path. Entries unused for a while are dropped.
  struct ScaledKey {
    std::uint64_t texture;
    int sx, sy, sw, sh, dw, dh;
    int turn, flip;      // quarter turns clockwise and SDL flips, baked in after scaling
    std::uint32_t tint;  // RGBA8888 colour baked in
    bool operator==(const ScaledKey&) const = default;
  };
  struct ScaledKeyHash {
    std::size_t operator()(const ScaledKey& k) const;
  };
  // The region scaled to dw x dh and tinted, then flipped and turned; its id (unique for the
  // process) in *id. Null when it cannot be made or the size is new this frame.
  // Its pixels in *pixels (owned by the copy).
  SDL_Texture* scaledCopy(Texture& tex, const SDL_Rect& src, int dw, int dh, SDL_Color tint,
                          int turn = 0, SDL_RendererFlip flip = SDL_FLIP_NONE,
                          std::uint64_t* id = nullptr, SDL_Surface** pixels = nullptr);

 private:
  struct Scaled {
    SDL_Texture* tex = nullptr;     // null until the size has held for two frames
    SDL_Surface* pixels = nullptr;  // over tex's own pixels
    std::uint64_t id = 0;
    std::int64_t lastUsed = 0;
    std::int64_t firstSeen = 0;
  };
  using ScaledMap = std::unordered_map<ScaledKey, Scaled, ScaledKeyHash>;
  ScaledMap scaled_;
  ScaledMap::iterator dropScaled(ScaledMap::iterator it);  // destroys it; the next one
  std::size_t scaledPixels_ = 0;
  bool software_ = false;  // renderer_ is the software one (asked once, when it is made)
  bool fast_ = true;
  std::unique_ptr<DrawQueue> queue_;
  bool prefetch_ = true;  // the next frame is the first of a scene
  bool eager_ = false;    // drawing that frame
  bool sweep_ = false;    // that frame lets go of the images it does not draw
  void trimScaled();
};

}  // namespace p8
