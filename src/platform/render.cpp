#include "platform/render.h"

#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <unordered_set>

#include "platform/camera.h"
#include "platform/draw_queue.h"
#include "platform/input.h"
#include "platform/resources.h"
#include "platform/web.h"
#include "platform/window.h"

namespace p8 {

// ============================================================================ textures

struct TextureFactory {
  static std::shared_ptr<Texture> make() {
    static std::uint64_t nextSerial = 1;
    auto t = std::shared_ptr<Texture>(new Texture());
    t->serial_ = nextSerial++;
    return t;
  }
  static void setPixels(Texture& t, SDL_Surface* s, std::string name, bool placeholder) {
    t.name_ = std::move(name);
    t.placeholder_ = placeholder;
    t.adopt(s);
  }
  static void setFile(Texture& t, std::string file, std::string name, int w, int h) {
    t.name_ = std::move(name);
    t.file_ = std::move(file);
    t.w_ = w;
    t.h_ = h;
  }
};

void Texture::adopt(SDL_Surface* s) {
  pixels_ = s;
  if (!s) return;
  w_ = s->w;
  h_ = s->h;
  if (scanned_) return;
  scanned_ = true;
  opaque_ = true;
  uniform_ = s->w * s->h <= 4096;
  SDL_LockSurface(s);
  uniformColor_ = *static_cast<const std::uint32_t*>(s->pixels);
  for (int y = 0; y < s->h && (opaque_ || uniform_); ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      if ((row[x] >> 24) != 0xFF) opaque_ = false;
      if (row[x] != uniformColor_) uniform_ = false;
      if (!opaque_ && !uniform_) break;
    }
  }
  SDL_UnlockSurface(s);
}

namespace {

std::unordered_set<Texture*>& liveTextures() {
  static std::unordered_set<Texture*> set;
  return set;
}

std::unordered_map<std::string, std::shared_ptr<Texture>>& textureCache() {
  static std::unordered_map<std::string, std::shared_ptr<Texture>> cache;
  return cache;
}

// A magenta and black checker: impossible to mistake for real art.
SDL_Surface* placeholderSurface(int w = 64, int h = 64) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  auto* px = static_cast<std::uint32_t*>(s->pixels);
  const std::uint32_t magenta = SDL_MapRGBA(s->format, 255, 0, 255, 255);
  const std::uint32_t dark = SDL_MapRGBA(s->format, 40, 0, 40, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[y * (s->pitch / 4) + x] = (((x / 16) + (y / 16)) % 2) ? dark : magenta;
  return s;
}

// The size in a PNG file's header, read without decoding the image; false when the file is
// not a PNG that can be opened.
bool pngSize(const std::string& path, int& w, int& h) {
  SDL_RWops* f = SDL_RWFromFile(path.c_str(), "rb");
  if (!f) return false;
  unsigned char head[24];
  const bool read = SDL_RWread(f, head, 1, sizeof head) == sizeof head;
  SDL_RWclose(f);
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!read || std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
    return false;
  auto be = [&](int at) {
    return (std::uint32_t(head[at]) << 24) | (std::uint32_t(head[at + 1]) << 16) |
           (std::uint32_t(head[at + 2]) << 8) | std::uint32_t(head[at + 3]);
  };
  if (be(16) == 0 || be(20) == 0 || be(16) > 16384 || be(20) > 16384) return false;
  w = int(be(16));
  h = int(be(20));
  return true;
}

// Every texture keeps its pixels as ARGB8888: the software renderer's own format, so blits
// need no conversion.
SDL_Surface* toRgba(SDL_Surface* s) {
  if (!s) return nullptr;
  if (s->format->format == SDL_PIXELFORMAT_ARGB8888) return s;
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  return c;
}

std::string texturePath(std::string_view name) {
  std::string n(name);
  if (n.find('.') == std::string::npos) n += ".png";
  if (n.rfind("textures/", 0) != 0) n = "textures/" + n;
  return n;
}

}  // namespace

std::shared_ptr<Texture> Texture::load(std::string_view name) {
  auto& cache = textureCache();
  std::string key(name);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  auto tex = TextureFactory::make();
  std::string rel = texturePath(name);
  auto path = Resources::path(rel);
  int w = 0, h = 0;
  if (path && pngSize(*path, w, h)) {
    // Only the size now: the pixels are read when something first draws it.
    TextureFactory::setFile(*tex, *path, key, w, h);
  } else {
    SDL_Surface* s = path ? toRgba(IMG_Load(path->c_str())) : nullptr;
    static std::unordered_set<std::string> warned;  // once per name, also after a cache trim
    if (path && !s && !Resources::dataDirUnusable() && warned.insert(key).second)
      SDL_Log("texture '%s': cannot load %s (%s); drawing a placeholder", key.c_str(),
              path->c_str(), IMG_GetError());
    const bool placeholder = !s;
    if (!s) s = placeholderSurface();
    TextureFactory::setPixels(*tex, s, key, placeholder);
    if (!placeholder) tex->file_ = *path;
  }
  liveTextures().insert(tex.get());
  cache[key] = tex;
  return tex;
}

SDL_Surface* Texture::readFile() const { return toRgba(IMG_Load(file_.c_str())); }

void Texture::decode(std::span<Texture* const> textures) {
  std::vector<Texture*> todo;
  for (Texture* t : textures)
    if (t && !t->pixels_ && !t->file_.empty() &&
        std::find(todo.begin(), todo.end(), t) == todo.end())
      todo.push_back(t);
  if (todo.empty()) return;
  // The largest first, so that the last to finish is a small one.
  std::stable_sort(todo.begin(), todo.end(), [](const Texture* a, const Texture* b) {
    return std::int64_t(a->w_) * a->h_ > std::int64_t(b->w_) * b->h_;
  });
  // Initialised here, once: the image loader's lazy set-up is not safe across threads.
  IMG_Init(IMG_INIT_PNG);
  std::vector<SDL_Surface*> out(todo.size(), nullptr);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next++) < todo.size();) out[i] = todo[i]->readFile();
  };
  // The browser build has no threads: there every picture is decoded here, one after another.
  const unsigned n =
      Web::kBrowser ? 1u
                    : std::min<unsigned>(unsigned(todo.size()),
                                         std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  std::vector<std::thread> pool;
  for (unsigned k = 1; k < n; ++k) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  for (std::size_t i = 0; i < todo.size(); ++i)
    if (out[i]) todo[i]->adopt(out[i]);  // a failure is logged by pixels() below
  for (Texture* t : todo) t->pixels();
}

std::shared_ptr<Texture> Texture::fromSurface(SDL_Surface* surface, std::string name) {
  auto tex = TextureFactory::make();
  SDL_Surface* s = toRgba(surface);
  const bool placeholder = !s;
  if (!s) s = placeholderSurface();
  TextureFactory::setPixels(*tex, s, std::move(name), placeholder);
  liveTextures().insert(tex.get());
  return tex;
}

std::shared_ptr<Texture> Texture::solid(Color c) {
  char key[64];
  auto b = [](float v) { return int(std::lround(clamp01(v) * 255)); };
  SDL_snprintf(key, sizeof key, "#solid:%02x%02x%02x%02x", b(c.r), b(c.g), b(c.b), b(c.a));
  auto& cache = textureCache();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
  if (s) SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, b(c.r), b(c.g), b(c.b), b(c.a)));
  auto tex = fromSurface(s, key);
  cache[key] = tex;
  return tex;
}

std::shared_ptr<Texture> Texture::softDot() {
  auto& cache = textureCache();
  if (auto it = cache.find("#softdot"); it != cache.end()) return it->second;
  const int n = 64;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, n, n, 32, SDL_PIXELFORMAT_ARGB8888);
  if (s) {
    auto* px = static_cast<std::uint32_t*>(s->pixels);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
        const float r = std::sqrt(dx * dx + dy * dy);
        const float a = r >= 1 ? 0.f : std::pow(1 - r, 1.6f);
        px[y * (s->pitch / 4) + x] = SDL_MapRGBA(s->format, 255, 255, 255, Uint8(a * 255));
      }
  }
  auto tex = fromSurface(s, "#softdot");
  cache["#softdot"] = tex;
  return tex;
}

void Texture::trimCache() {
  auto& cache = textureCache();
  for (auto it = cache.begin(); it != cache.end();)
    it = it->second.use_count() == 1 ? cache.erase(it) : std::next(it);
}

Texture::~Texture() {
  liveTextures().erase(this);
  // Held commands may read the pixels until the frame's end, as they may draw the texture.
  DrawQueue::destroyTexture(gpu_, pixels_);
}

SDL_Surface* Texture::pixels() {
  if (pixels_) return pixels_;
  // File textures are read on first use, and again after a GPU upload dropped them.
  SDL_Surface* s = file_.empty() ? nullptr : readFile();
  if (!s) {
    if (!file_.empty())
      SDL_Log("texture '%s': cannot load %s (%s); drawing a placeholder", name_.c_str(),
              file_.c_str(), IMG_GetError());
    s = placeholderSurface(std::max(1, w_), std::max(1, h_));
    placeholder_ = true;
    file_.clear();
  }
  adopt(s);
  return pixels_;
}

namespace {
// A texture of the software renderer r whose pixels stay readable: the renderer keeps them in
// one place for the texture's life, and *view is a surface over them (free it after the
// texture is destroyed). Null when it fails.
SDL_Texture* readableTexture(SDL_Renderer* r, int w, int h, SDL_Surface** view) {
  *view = nullptr;
  SDL_Texture* t =
      SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
  void* mem = nullptr;
  int pitch = 0;
  if (!t || SDL_LockTexture(t, nullptr, &mem, &pitch) != 0) {
    if (t) SDL_DestroyTexture(t);
    return nullptr;
  }
  SDL_UnlockTexture(t);
  *view = SDL_CreateRGBSurfaceWithFormatFrom(mem, w, h, 32, pitch, SDL_PIXELFORMAT_ARGB8888);
  if (!*view) {
    SDL_DestroyTexture(t);
    return nullptr;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}
}  // namespace

SDL_Texture* Texture::sdlTexture(SDL_Renderer* r, bool software) {
  if (!r) return nullptr;
  if (gpu_ && gpuOwner_ == r) return gpu_;
  releaseGpu();
  if (!pixels()) return nullptr;
  SDL_Surface* view = nullptr;
  if (software && (gpu_ = readableTexture(r, w_, h_, &view))) {
    // The software renderer's copy is the one kept.
    for (int y = 0; y < h_; ++y)
      std::memcpy(static_cast<Uint8*>(view->pixels) + std::ptrdiff_t(y) * view->pitch,
                  static_cast<const Uint8*>(pixels_->pixels) + std::ptrdiff_t(y) * pixels_->pitch,
                  std::size_t(w_) * 4);
    SDL_FreeSurface(pixels_);
    pixels_ = view;
    shared_ = true;
    gpuOwner_ = r;
    SDL_SetTextureScaleMode(gpu_, SDL_ScaleModeLinear);
    return gpu_;
  }
  gpu_ = SDL_CreateTextureFromSurface(r, pixels_);
  if (!gpu_) {
    SDL_Log("texture '%s': cannot upload (%s)", name_.c_str(), SDL_GetError());
    return nullptr;
  }
  gpuOwner_ = r;
  SDL_SetTextureScaleMode(gpu_, SDL_ScaleModeLinear);
  // Textures loaded from files can be read again; keep only pixels made in memory, and all
  // of them for the software renderer, which scales from them (RenderSystem::scaledCopy).
  if (!software && !placeholder_ && !file_.empty()) {
    SDL_FreeSurface(pixels_);
    pixels_ = nullptr;
  }
  return gpu_;
}

bool Texture::unload() {
  if (file_.empty() || placeholder_) return false;
  releaseGpu();
  SDL_FreeSurface(pixels_);
  pixels_ = nullptr;
  return true;
}

void Texture::releaseGpu() {
  SDL_Surface* view = nullptr;
  if (shared_) {
    // The pixels go with the renderer's copy: textures made in memory keep a copy of their own.
    view = pixels_;
    pixels_ = placeholder_ || file_.empty() ? SDL_DuplicateSurface(view) : nullptr;
    shared_ = false;
  }
  DrawQueue::destroyTexture(gpu_, view);
  gpu_ = nullptr;
  gpuOwner_ = nullptr;
}

// ============================================================================ sprites

std::shared_ptr<Sprite> Sprite::load(std::string_view name, float ppu, Vec2 pivot) {
  auto s = std::make_shared<Sprite>();
  s->name = std::string(name);
  s->texture = Texture::load(name);
  s->pixelsPerUnit = ppu > 0 ? ppu : 100.f;
  s->pivot = pivot;
  return s;
}

std::shared_ptr<Sprite> Sprite::region(std::shared_ptr<Texture> tex, SDL_Rect rect, float ppu,
                                       Vec2 pivot) {
  auto s = std::make_shared<Sprite>();
  s->name = tex ? tex->name() : std::string();
  s->texture = std::move(tex);
  s->rect = rect;
  s->pixelsPerUnit = ppu > 0 ? ppu : 100.f;
  s->pivot = pivot;
  return s;
}

SDL_Rect Sprite::pixelRect() const {
  if (rect.w > 0 && rect.h > 0) return rect;
  return SDL_Rect{0, 0, texture ? texture->width() : 0, texture ? texture->height() : 0};
}

Vec2 Sprite::size() const {
  SDL_Rect r = pixelRect();
  return {r.w / pixelsPerUnit, r.h / pixelsPerUnit};
}

// ============================================================================ shaders

namespace {
std::unordered_map<std::string, int>& propertyIds() {
  static std::unordered_map<std::string, int> ids;
  return ids;
}
std::unordered_map<int, float>& fallbackGlobals() {
  static std::unordered_map<int, float> g;  // used when no app runs
  return g;
}
std::unordered_map<int, float>& globals() {
  return App::exists() ? RenderSystem::get().globalFloats() : fallbackGlobals();
}
}  // namespace

int Shader::propertyToID(std::string_view name) {
  auto& ids = propertyIds();
  auto [it, inserted] = ids.try_emplace(std::string(name), int(ids.size()) + 1);
  return it->second;
}
void Shader::setGlobalFloat(int id, float value) { globals()[id] = value; }
void Shader::setGlobalFloat(std::string_view name, float value) {
  setGlobalFloat(propertyToID(name), value);
}
float Shader::getGlobalFloat(int id, float fallback) {
  auto& g = globals();
  auto it = g.find(id);
  return it == g.end() ? fallback : it->second;
}
float Shader::getGlobalFloat(std::string_view name, float fallback) {
  return getGlobalFloat(propertyToID(name), fallback);
}

ShaderKind Shader::find(std::string_view n) {
  std::string s(n);
  for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (s.find("additive") != std::string::npos || s.find("glow") != std::string::npos)
    return ShaderKind::Additive;
  if (s.find("shine") != std::string::npos) return ShaderKind::Shine;
  if (s.find("pulse") != std::string::npos) return ShaderKind::Pulse;
  if (s.find("lit") != std::string::npos && s.find("unlit") == std::string::npos)
    return ShaderKind::Lit;
  if (s.find("standard") != std::string::npos) return ShaderKind::Lit;
  if (s.find("unlit") != std::string::npos) return ShaderKind::Unlit;
  return ShaderKind::Sprite;
}

// ============================================================================ materials

Material::Material(ShaderKind shader_, std::string name_)
    : name(std::move(name_)), shader(shader_) {}

std::shared_ptr<Material> Material::create(ShaderKind shader, std::string name) {
  return std::make_shared<Material>(shader, std::move(name));
}

std::shared_ptr<Material> Material::copy() const {
  auto m = std::make_shared<Material>(shader, name);
  m->color = color;
  m->mainTexture = mainTexture;
  m->mainTextureOffset = mainTextureOffset;
  m->mainTextureScale = mainTextureScale;
  m->floats_ = floats_;
  return m;
}

namespace {
bool isMainTex(std::string_view prop) {
  if (prop == "_MainTex" || prop == "_BaseMap") return true;
  static std::unordered_set<std::string> warned;
  if (warned.insert(std::string(prop)).second)
    SDL_Log("material: texture property '%.*s' is not supported; only _MainTex", int(prop.size()),
            prop.data());
  return false;
}
}  // namespace

void Material::setTexture(std::string_view prop, std::shared_ptr<Texture> tex) {
  if (isMainTex(prop)) mainTexture = std::move(tex);
}
std::shared_ptr<Texture> Material::getTexture(std::string_view prop) const {
  return isMainTex(prop) ? mainTexture : nullptr;
}
void Material::setTextureOffset(std::string_view prop, Vec2 offset) {
  if (isMainTex(prop)) mainTextureOffset = offset;
}
Vec2 Material::getTextureOffset(std::string_view prop) const {
  return isMainTex(prop) ? mainTextureOffset : Vec2{};
}
float Material::getFloat(int id, float fallback) const {
  auto it = floats_.find(id);
  return it == floats_.end() ? fallback : it->second;
}
bool Material::hasFloat(std::string_view prop) const {
  return floats_.count(Shader::propertyToID(prop)) > 0;
}
void Material::setColor(std::string_view prop, Color c) {
  if (prop == "_Color" || prop == "_BaseColor" || prop == "_TintColor") color = c;
}
Color Material::getColor(std::string_view prop) const {
  if (prop == "_Color" || prop == "_BaseColor" || prop == "_TintColor") return color;
  return {0, 0, 0, 0};
}

// ============================================================================ sorting layers

namespace {
std::vector<std::string>& layerNames() {
  static std::vector<std::string> names{"Background", "Default", "tableLayer", "Foreground", "UI"};
  return names;
}
}  // namespace

int SortingLayers::id(std::string_view name) {
  auto& names = layerNames();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return int(i);
  static std::unordered_set<std::string> warned;
  if (warned.insert(std::string(name)).second)
    SDL_Log("sorting layer '%.*s' is not defined; using Default", int(name.size()), name.data());
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == "Default") return int(i);
  return 0;
}
const std::string& SortingLayers::name(int id) {
  auto& names = layerNames();
  static const std::string none;
  return id >= 0 && id < int(names.size()) ? names[std::size_t(id)] : none;
}
bool SortingLayers::has(std::string_view name) {
  auto& names = layerNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}
void SortingLayers::define(std::vector<std::string> backToFront) {
  if (std::find(backToFront.begin(), backToFront.end(), "Default") == backToFront.end())
    backToFront.insert(backToFront.begin(), "Default");
  layerNames() = std::move(backToFront);
}
int SortingLayers::count() { return int(layerNames().size()); }

// ============================================================================ draw context

Vec2 DrawContext::worldToScreen(Vec3 world) const {
  Camera* cam = camera();
  if (!cam) return world.xy();
  Vec3 s = cam->worldToScreenPoint(world);
  return {s.x, s.y};
}

float DrawContext::pixelsPerUnit() const {
  Camera* cam = camera();
  return cam ? cam->pixelsPerUnit() : 1.f;
}

void DrawContext::quad(Texture* tex, const std::array<Vec2, 4>& c, Vec2 uv0, Vec2 uv1, Color col,
                       Blend blend) {
  const Vertex v[4] = {{c[0], col, {uv0.x, uv0.y}},
                       {c[1], col, {uv1.x, uv0.y}},
                       {c[2], col, {uv1.x, uv1.y}},
                       {c[3], col, {uv0.x, uv1.y}}};
  static const int idx[6] = {0, 1, 2, 0, 2, 3};
  triangles(tex, v, idx, blend);
}

void DrawContext::fillRect(Rect r, Color c, Blend blend) {
  quad(nullptr,
       {Vec2{r.x, r.y}, Vec2{r.x + r.w, r.y}, Vec2{r.x + r.w, r.y + r.h}, Vec2{r.x, r.y + r.h}},
       {0, 0}, {1, 1}, c, blend);
}

void DrawContext::line(Vec2 a, Vec2 b, float width, Color c, Blend blend) {
  Vec2 d = b - a;
  float len = d.length();
  if (len < 1e-6f || width <= 0) return;
  Vec2 n = Vec2{-d.y, d.x} * (0.5f * width / len);
  quad(nullptr, {a - n, b - n, b + n, a + n}, {0, 0}, {1, 1}, c, blend);
}

namespace {
Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Vec2 bilerp(const std::array<Vec2, 4>& c, float s, float t) {
  return c[0] + (c[1] - c[0]) * s + (c[3] - c[0]) * t;
}
}  // namespace

void DrawContext::sprite(const Sprite& s, const std::array<Vec2, 4>& corners, Color c,
                         const Material* m, bool flipX, bool flipY) {
  Texture* tex = s.texture.get();
  if (!tex) return;
  SDL_Rect r = s.pixelRect();
  const float W = float(std::max(1, tex->width())), H = float(std::max(1, tex->height()));
  float u0 = r.x / W, u1 = (r.x + r.w) / W;
  float vBottom = (r.y + r.h) / H, vTop = r.y / H;
  if (flipX) std::swap(u0, u1);
  if (flipY) std::swap(vBottom, vTop);
  Color col = m ? mul(c, m->color) : c;
  Blend blend = Blend::Alpha;
  if (m && m->shader == ShaderKind::Additive) blend = Blend::Additive;
  if (m && m->shader == ShaderKind::Pulse) {
    static const int tId = Shader::propertyToID("UnscaledTime");
    static const int speedId = Shader::propertyToID("_PulseSpeed");
    static const int minId = Shader::propertyToID("_PulseMin");
    const float t = Shader::getGlobalFloat(tId);
    const float lo = clamp01(m->getFloat(minId, 0.35f));
    const float wave = 0.5f + 0.5f * std::sin(2 * kPi * m->getFloat(speedId, 0.5f) * t);
    col.a *= lo + (1 - lo) * wave;
  }
  quad(tex, corners, {u0, vBottom}, {u1, vTop}, col, blend);

  if (m && m->shader == ShaderKind::Shine) {
    static const int locId = Shader::propertyToID("_ShineLocation");
    static const int widthId = Shader::propertyToID("_ShineWidth");
    const float loc = m->getFloat(locId, -1.f);
    const float w = std::max(0.02f, m->getFloat(widthId, 0.25f));
    const float skew = 0.35f;  // the band leans right going up
    // In the sprite's own square (s across, t up) the band is two ramps, 0 -> 1 -> 0 across
    // [centre - w, centre + w] shifted by skew * t. Its centre runs from fully left of the
    // sprite (loc 0) to fully right (loc 1). Each ramp is clipped to the square and drawn
    // again on top, added, with the ramp as its alpha: exact, as the ramp is linear.
    const float centre = -w - skew + clamp01(loc) * (1 + 2 * w + skew);
    if (loc < 0 || loc > 1) return;
    for (int side = 0; side < 2; ++side) {
      const float a0 = side == 0 ? centre - w : centre, a1 = side == 0 ? centre : centre + w;
      std::vector<Vec2> poly{{a0, 0}, {a1, 0}, {a1 + skew, 1}, {a0 + skew, 1}};
      for (int edge = 0; edge < 2 && !poly.empty(); ++edge) {
        // Keep s >= 0, then s <= 1 (Sutherland-Hodgman against one line at a time).
        auto inside = [edge](Vec2 p) { return edge == 0 ? p.x >= 0 : p.x <= 1; };
        const float line = edge == 0 ? 0.f : 1.f;
        std::vector<Vec2> out;
        for (std::size_t i = 0; i < poly.size(); ++i) {
          const Vec2 p = poly[i], q = poly[(i + 1) % poly.size()];
          if (inside(p)) out.push_back(p);
          if (inside(p) != inside(q)) {
            const float k = (line - p.x) / (q.x - p.x);
            out.push_back(p + (q - p) * k);
          }
        }
        poly.swap(out);
      }
      if (poly.size() < 3) continue;
      std::vector<Vertex> v;
      std::vector<int> idx;
      for (const Vec2& p : poly) {
        float ramp = (p.x - skew * p.y - a0) / (a1 - a0);
        ramp = clamp01(side == 0 ? ramp : 1 - ramp);
        v.push_back({bilerp(corners, p.x, p.y),
                     {1, 1, 1, ramp * 0.85f * col.a},
                     {u0 + (u1 - u0) * p.x, vBottom + (vTop - vBottom) * p.y}});
      }
      for (int i = 1; i + 1 < int(v.size()); ++i) idx.insert(idx.end(), {0, i, i + 1});
      triangles(tex, v, idx, Blend::Additive);
    }
  }
}

void DrawContext::sprite(const Sprite& s, Rect r, Color c, const Material* m) {
  sprite(s,
         {Vec2{r.x, r.y}, Vec2{r.x + r.w, r.y}, Vec2{r.x + r.w, r.y + r.h}, Vec2{r.x, r.y + r.h}},
         c, m);
}

void DrawContext::slicedSprite(const Sprite& s, Rect r, Color c, float scale, const Material* m) {
  Texture* tex = s.texture.get();
  if (!tex) return;
  SDL_Rect pr = s.pixelRect();
  const auto& b = s.border;  // left, bottom, right, top
  if (b[0] + b[1] + b[2] + b[3] == 0) {
    sprite(s, r, c, m);
    return;
  }
  // Insets in screen points, shrunk together when the rectangle is smaller than the borders.
  float l = b[0] * scale, bo = b[1] * scale, ri = b[2] * scale, t = b[3] * scale;
  if (l + ri > r.w && l + ri > 0) {
    const float k = r.w / (l + ri);
    l *= k;
    ri *= k;
  }
  if (bo + t > r.h && bo + t > 0) {
    const float k = r.h / (bo + t);
    bo *= k;
    t *= k;
  }
  const float xs[4] = {r.x, r.x + l, r.x + r.w - ri, r.x + r.w};
  const float ys[4] = {r.y, r.y + bo, r.y + r.h - t, r.y + r.h};
  const float px[4] = {float(pr.x), float(pr.x + b[0]), float(pr.x + pr.w - b[2]),
                       float(pr.x + pr.w)};
  // Texture rows run downwards: the bottom of the region is pr.y + pr.h.
  const float py[4] = {float(pr.y + pr.h), float(pr.y + pr.h - b[1]), float(pr.y + b[3]),
                       float(pr.y)};
  Color col = m ? mul(c, m->color) : c;
  const float W = float(tex->width()), H = float(tex->height());
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
      quad(tex,
           {Vec2{xs[i], ys[j]}, Vec2{xs[i + 1], ys[j]}, Vec2{xs[i + 1], ys[j + 1]},
            Vec2{xs[i], ys[j + 1]}},
           {px[i] / W, py[j] / H}, {px[i + 1] / W, py[j + 1] / H}, col);
    }
}

// ============================================================================ drawables

Drawable::~Drawable() { unregisterDrawable(); }

void Drawable::registerDrawable() {
  if (registered_ || !App::exists()) return;
  RenderSystem::get().addDrawable(*this);
}

void Drawable::unregisterDrawable() {
  if (!registered_ || !App::exists()) return;
  if (auto* rs = App::current().findSystem<RenderSystem>()) rs->removeDrawable(*this);
  registered_ = false;
}

Material& Drawer::material() {
  if (!material_)
    material_ = Material::create(ShaderKind::Sprite);
  else if (!ownMaterial_)
    material_ = material_->copy();
  ownMaterial_ = true;
  return *material_;
}

bool Drawer::inDepthRange(const Camera& cam, Vec3 world) {
  const float z = cam.worldToView(world).z;
  return z >= cam.nearClipPlane() && z <= cam.farClipPlane();
}

DrawKey Drawer::drawKey() const {
  DrawKey k;
  k.layer = sortingLayer_;
  k.order = sortingOrder_;
  Vec3 p = transform().position();
  Camera* cam = Camera::main();
  k.depth = cam ? cam->worldToView(p).z : p.z;
  return k;
}

// ============================================================================ SDL target

namespace {

SDL_Color toSdl(Color c, float alpha) {
  auto b = [](float v) { return Uint8(std::lround(clamp01(v) * 255.f)); };
  return SDL_Color{b(c.r), b(c.g), b(c.b), b(c.a * alpha)};
}

SDL_BlendMode toSdl(Blend b) {
  switch (b) {
    case Blend::Additive:
      return SDL_BLENDMODE_ADD;
    case Blend::Multiply:
      return SDL_BLENDMODE_MOD;
    case Blend::None:
      return SDL_BLENDMODE_NONE;
    default:
      return SDL_BLENDMODE_BLEND;
  }
}

// A colour channel times a texel's, as the renderer tints.
Uint8 mix(Uint8 a, Uint8 b) { return Uint8((unsigned(a) * b + 127) / 255); }

// Where a scaled copy of a region drawn to d lands: its rounded size about d's centre,
// rounded to whole pixels.
SDL_FRect onWholePixels(const SDL_FRect& d, float w, float h) {
  const float cx = d.x + d.w * 0.5f, cy = d.y + d.h * 0.5f;
  return SDL_FRect{std::round(cx - w * 0.5f), std::round(cy - h * 0.5f), w, h};
}

class SdlDrawContext final : public DrawContext {
 public:
  // rs: the render system for scaled copies (software renderer only); fast: the software
  // renderer's shortcuts (solid fills, baked turns, whole-pixel copies).
  SdlDrawContext(SDL_Renderer* r, DrawQueue& q, Camera* cam, RenderSystem* rs, bool fast)
      : r_(r), q_(q), cam_(cam), rs_(rs), fast_(fast) {}
  Camera* camera() const override { return cam_; }

  void triangles(Texture* tex, std::span<const Vertex> verts, std::span<const int> idx,
                 Blend blend) override {
    if (verts.empty()) return;
    buf_.resize(verts.size());
    const float a = alpha();
    for (std::size_t i = 0; i < verts.size(); ++i) {
      const Vertex& v = verts[i];
      buf_[i].position = SDL_FPoint{v.pos.x, float(kDesignHeight) - v.pos.y};
      buf_[i].color = toSdl(v.color, a);
      buf_[i].tex_coord = SDL_FPoint{v.uv.x, v.uv.y};
    }
    DrawCommand geometry;
    geometry.kind = DrawCommand::Kind::Geometry;
    geometry.texId = tex ? tex->serial() : 0;
    geometry.mode = toSdl(blend);
    // The texture's own copy, made only when a triangle samples it: pieces drawn as fills or
    // from a scaled copy never do.
    bool uploaded = false;
    auto sampled = [&] {
      if (tex && !uploaded) geometry.tex = ownCopy(tex), uploaded = true;
      return !tex || geometry.tex;
    };
    if (idx.empty()) {
      if (!sampled()) return;
      q_.submit(geometry, buf_);
      trianglesThisFrame += std::int64_t(verts.size() / 3);
      return;
    }
    // Pairs of triangles that make an axis-aligned rectangle of one colour (nine-slice
    // pieces, glyphs, fills) are copied instead: exact, and far faster in the software
    // renderer, whose triangle filler also slips on very large triangles. The rest is
    // drawn as triangles, in order.
    pending_.clear();
    auto flush = [&] {
      if (pending_.empty()) return;
      if (sampled()) q_.submit(geometry, buf_, pending_);
      pending_.clear();
    };
    std::size_t i = 0;
    for (; i + 6 <= idx.size(); i += 6) {
      if (copyRect(tex, &idx[i])) {
        flush();
        drawRect(tex, geometry.tex, blend);
      } else {
        pending_.insert(pending_.end(), idx.begin() + std::ptrdiff_t(i),
                        idx.begin() + std::ptrdiff_t(i + 6));
      }
    }
    pending_.insert(pending_.end(), idx.begin() + std::ptrdiff_t(i), idx.end());
    flush();
    trianglesThisFrame += std::int64_t(idx.size() / 3);
  }

  // Rectangles (any rotation, mirrored or not) with one colour go through the renderer's
  // copy, which is exact and much faster than triangles in the software renderer.
  void quad(Texture* tex, const std::array<Vec2, 4>& c, Vec2 uv0, Vec2 uv1, Color col,
            Blend blend) override {
    const Vec2 e1 = c[1] - c[0], e2 = c[3] - c[0];
    const float w = e1.length(), h = e2.length();
    const Vec2 far = c[0] + e1 + e2;
    const bool rect = w > 1e-3f && h > 1e-3f && std::fabs(Vec2::dot(e1, e2)) < 1e-3f * w * h &&
                      (far - c[2]).sqrLength() < 0.25f;
    if (!rect) {
      DrawContext::quad(tex, c, uv0, uv1, col, blend);
      return;
    }
    SDL_Color sc = toSdl(col, alpha());
    if (sc.a == 0 && blend != Blend::None) return;
    SDL_Color texel;
    bool uniform = false;
    if (fast_ && tex && std::fabs(e1.y) < 1e-3f * w && e1.x > 0 && tex->uniform(texel)) {
      // One colour all over (fades, dims, plain panels): a fill, not a stretched texture.
      sc =
          SDL_Color{mix(sc.r, texel.r), mix(sc.g, texel.g), mix(sc.b, texel.b), mix(sc.a, texel.a)};
      tex = nullptr;
      uniform = true;
      if (sc.a == 0 && blend != Blend::None) return;
    }
    const bool mirrored = e1.x * e2.y - e1.y * e2.x < 0;
    const float angle = -std::atan2(e1.y, e1.x) * kRad2Deg;
    const Vec2 mid = (c[0] + c[2]) * 0.5f;
    SDL_FRect dst{mid.x - w * 0.5f, float(kDesignHeight) - mid.y - h * 0.5f, w, h};
    // On the pixels the texture's scaled copy would cover.
    if (uniform) dst = onWholePixels(dst, std::round(w), std::round(h));
    if (!tex) {
      if (std::fabs(angle) < 0.01f) {
        fill(dst, sc, toSdl(blend));
        trianglesThisFrame += 2;
      } else {
        DrawContext::quad(nullptr, c, uv0, uv1, col, blend);
      }
      return;
    }
    const float W = float(tex->width()), H = float(tex->height());
    const float ul = std::min(uv0.x, uv1.x), ur = std::max(uv0.x, uv1.x);
    const float vt = std::min(uv0.y, uv1.y), vb = std::max(uv0.y, uv1.y);
    SDL_Rect src{int(std::lround(ul * W)), int(std::lround(vt * H)), 0, 0};
    src.w = std::max(1, int(std::lround(ur * W)) - src.x);
    src.h = std::max(1, int(std::lround(vb * H)) - src.y);
    int flip = SDL_FLIP_NONE;
    if ((uv0.x > uv1.x) != mirrored) flip |= SDL_FLIP_HORIZONTAL;
    if (uv0.y < uv1.y) flip |= SDL_FLIP_VERTICAL;
    SDL_BlendMode mode = toSdl(blend);
    if (mode == SDL_BLENDMODE_BLEND && tex->opaque() && sc.a == 255) mode = SDL_BLENDMODE_NONE;
    copy(tex, nullptr, src, dst, angle, SDL_RendererFlip(flip), mode, sc);
    trianglesThisFrame += 2;
  }

  // Whether six indices are two triangles covering one axis-aligned rectangle of one colour
  // whose texture runs along the screen's axes; fills rect_ for drawRect.
  bool copyRect(Texture* tex, const int* six) {
    int corner[4];
    int n = 0;
    for (int k = 0; k < 6; ++k) {
      const int v = six[k];
      if (v < 0 || std::size_t(v) >= buf_.size()) return false;
      bool seen = false;
      for (int j = 0; j < n; ++j) seen |= corner[j] == v;
      if (!seen) {
        if (n == 4) return false;
        corner[n++] = v;
      }
    }
    if (n != 4 || six[0] == six[1] || six[1] == six[2] || six[0] == six[2] || six[3] == six[4] ||
        six[4] == six[5] || six[3] == six[5])
      return false;
    float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
    for (int v : corner) {
      x0 = std::min(x0, buf_[std::size_t(v)].position.x),
      x1 = std::max(x1, buf_[std::size_t(v)].position.x);
      y0 = std::min(y0, buf_[std::size_t(v)].position.y),
      y1 = std::max(y1, buf_[std::size_t(v)].position.y);
    }
    if (x1 - x0 < 1e-3f || y1 - y0 < 1e-3f) return false;
    constexpr float eps = 1e-3f;
    const SDL_Color c0 = buf_[std::size_t(corner[0])].color;
    int where[4] = {-1, -1, -1,
                    -1};  // slot: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left
    for (int v : corner) {
      const SDL_Vertex& q = buf_[std::size_t(v)];
      const bool left = std::fabs(q.position.x - x0) < eps,
                 right = std::fabs(q.position.x - x1) < eps;
      const bool top = std::fabs(q.position.y - y0) < eps,
                 bottom = std::fabs(q.position.y - y1) < eps;
      if (!(left || right) || !(top || bottom)) return false;
      if (q.color.r != c0.r || q.color.g != c0.g || q.color.b != c0.b || q.color.a != c0.a)
        return false;
      const int slot = top ? (left ? 0 : 1) : (right ? 2 : 3);
      if (where[slot] >= 0) return false;
      where[slot] = v;
    }
    // Both triangles must share the rectangle's diagonal (so they cover it, not overlap).
    auto has = [](const int* tri, int v) { return tri[0] == v || tri[1] == v || tri[2] == v; };
    int shared = 0;
    for (int v : corner) shared += has(six, v) && has(six + 3, v);
    if (shared != 2) return false;
    if (!(has(six, where[0]) && has(six + 3, where[0]) && has(six, where[2]) &&
          has(six + 3, where[2])) &&
        !(has(six, where[1]) && has(six + 3, where[1]) && has(six, where[3]) &&
          has(six + 3, where[3])))
      return false;
    const SDL_FPoint tl = buf_[std::size_t(where[0])].tex_coord,
                     tr = buf_[std::size_t(where[1])].tex_coord;
    const SDL_FPoint br = buf_[std::size_t(where[2])].tex_coord,
                     bl = buf_[std::size_t(where[3])].tex_coord;
    if (tex) {
      // u along x only, v along y only.
      if (std::fabs(tl.x - bl.x) > 1e-5f || std::fabs(tr.x - br.x) > 1e-5f ||
          std::fabs(tl.y - tr.y) > 1e-5f || std::fabs(bl.y - br.y) > 1e-5f)
        return false;
      const float W = float(tex->width()), H = float(tex->height());
      const float ul = std::min(tl.x, tr.x) * W, ur = std::max(tl.x, tr.x) * W;
      const float vt = std::min(tl.y, bl.y) * H, vb = std::max(tl.y, bl.y) * H;
      if (ul < -0.5f || vt < -0.5f || ur > W + 0.5f || vb > H + 0.5f) return false;  // would repeat
      rect_.src = SDL_Rect{int(std::lround(ul)), int(std::lround(vt)), 0, 0};
      rect_.src.w = std::max(1, int(std::lround(ur)) - rect_.src.x);
      rect_.src.h = std::max(1, int(std::lround(vb)) - rect_.src.y);
      rect_.flip = SDL_FLIP_NONE;
      if (tl.x > tr.x) rect_.flip = SDL_RendererFlip(rect_.flip | SDL_FLIP_HORIZONTAL);
      if (tl.y > bl.y) rect_.flip = SDL_RendererFlip(rect_.flip | SDL_FLIP_VERTICAL);
    }
    rect_.dst = SDL_FRect{x0, y0, x1 - x0, y1 - y0};
    rect_.color = c0;
    return true;
  }

  void drawRect(Texture* tex, SDL_Texture* t, Blend blend) {
    SDL_Color c = rect_.color;
    SDL_Color texel;
    if (fast_ && tex && tex->uniform(texel)) {
      // One colour all over (fades, wipes): a fill, not a stretched texture.
      c = SDL_Color{mix(c.r, texel.r), mix(c.g, texel.g), mix(c.b, texel.b), mix(c.a, texel.a)};
      if (c.a == 0 && blend != Blend::None) return;
      // On the pixels the texture's scaled copy would cover.
      fill(onWholePixels(rect_.dst, std::round(rect_.dst.w), std::round(rect_.dst.h)), c,
           toSdl(blend));
      return;
    }
    if (!tex) {
      fill(rect_.dst, c, toSdl(blend));
      return;
    }
    SDL_BlendMode mode = toSdl(blend);
    if (mode == SDL_BLENDMODE_BLEND && tex->opaque() && c.a == 255) mode = SDL_BLENDMODE_NONE;
    copy(tex, t, rect_.src, rect_.dst, 0, rect_.flip, mode, c);
  }

  // The texture's own copy in the renderer, uploaded on first use; null without a texture or
  // when the upload fails. rs_ is there for the software renderer only.
  SDL_Texture* ownCopy(Texture* tex) { return tex ? tex->sdlTexture(r_, rs_ != nullptr) : nullptr; }

  void fill(const SDL_FRect& dst, SDL_Color c, SDL_BlendMode mode) {
    DrawCommand f;
    f.kind = DrawCommand::Kind::Fill;
    f.dst = dst;
    f.color = c;
    f.mode = mode;
    q_.submit(f);
  }

  void pushClip(Rect r) override {
    SDL_Rect c{int(std::floor(r.x)), int(std::floor(float(kDesignHeight) - (r.y + r.h))),
               int(std::ceil(r.w)), int(std::ceil(r.h))};
    if (!clips_.empty()) {
      SDL_Rect out;
      if (!SDL_IntersectRect(&clips_.back(), &c, &out)) out = SDL_Rect{0, 0, 0, 0};
      c = out;
    }
    clips_.push_back(c);
    apply();
  }
  void popClip() override {
    if (!clips_.empty()) clips_.pop_back();
    apply();
  }

 private:
  void apply() {
    DrawCommand c;
    c.kind = DrawCommand::Kind::Clip;
    c.clipOn = !clips_.empty();
    if (clips_.empty())
      c.clip = SDL_Rect{};
    else if (clips_.back().w <= 0 || clips_.back().h <= 0)
      // SDL treats an empty clip as "no clip": clip to a point outside the frame instead.
      c.clip = SDL_Rect{-10, -10, 1, 1};
    else
      c.clip = clips_.back();
    q_.submit(c);
  }
  // Copies a texture region to dst (before its turn by `angle` degrees clockwise about its
  // centre), through a scaled copy when the software renderer needs one: that copy has the
  // tint, and in fast mode a right-angle turn and the flips, baked in, and is placed on whole
  // pixels so that it goes through the blitter's 1:1 path. `t` may be null: the texture's
  // own copy is then made only when no scaled copy serves.
  void copy(Texture* tex, SDL_Texture* t, const SDL_Rect& src, const SDL_FRect& dst, double angle,
            SDL_RendererFlip flip, SDL_BlendMode mode, SDL_Color c) {
    DrawCommand k;
    k.kind = DrawCommand::Kind::Copy;
    k.src = src;
    k.dst = dst;
    k.angle = angle;
    k.flip = flip;
    k.mode = mode;
    k.color = c;
    const int dw = int(std::lround(dst.w)), dh = int(std::lround(dst.h));
    const bool tinted = c.r != 255 || c.g != 255 || c.b != 255 || c.a != 255;
    int turn = -1;  // quarter turns clockwise, when angle is a right angle
    if (fast_) {
      const double q = angle / 90, rq = std::round(q);
      if (std::fabs(q - rq) < 1e-4) turn = (int(rq) % 4 + 4) % 4;
    }
    const bool bake = turn > 0 || (turn == 0 && flip != SDL_FLIP_NONE);
    if (rs_ && tex && (dw != src.w || dh != src.h || tinted || bake)) {
      const int q = bake ? turn : 0;
      const SDL_RendererFlip baked = bake ? flip : SDL_FLIP_NONE;
      const SDL_Color white{255, 255, 255, 255};
      std::uint64_t id = 0;
      SDL_Surface* px = nullptr;
      SDL_Texture* scaled = rs_->scaledCopy(*tex, src, dw, dh, c, q, baked, &id, &px);
      bool tintLeft = false;
      if (!scaled && fast_ && tinted && (dw != src.w || dh != src.h || bake)) {
        // A tint new this frame (glints, pulses): the untinted copy, tinted as it is drawn.
        scaled = rs_->scaledCopy(*tex, src, dw, dh, white, q, baked, &id, &px);
        tintLeft = scaled != nullptr;
      }
      if (scaled) {
        const int ow = q % 2 ? dh : dw, oh = q % 2 ? dw : dh;
        k.tex = scaled;
        k.texId = id;
        if (fast_) k.pixels = px;
        k.src = SDL_Rect{0, 0, ow, oh};
        k.color = tintLeft ? c : white;
        if (bake) {
          k.angle = 0;
          k.flip = SDL_FLIP_NONE;
        }
        // On whole pixels: SDL would truncate a fractional size and scale the copy again.
        if (k.angle == 0) k.dst = onWholePixels(dst, float(ow), float(oh));
      }
    }
    if (!k.tex) {
      if (!t) t = ownCopy(tex);
      if (!t) return;
      k.tex = t;
      k.texId = tex ? tex->serial() : 0;
      if (fast_ && rs_ && tex) k.pixels = tex->pixels();
    }
    q_.submit(k);
  }

  SDL_Renderer* r_;
  DrawQueue& q_;
  Camera* cam_;
  RenderSystem* rs_;
  bool fast_;
  std::vector<SDL_Vertex> buf_;
  std::vector<int> pending_;
  struct {
    SDL_Rect src{};
    SDL_FRect dst{};
    SDL_Color color{};
    SDL_RendererFlip flip = SDL_FLIP_NONE;
  } rect_;
  std::vector<SDL_Rect> clips_;
};

}  // namespace

namespace {

// The textures a frame would draw, collected without drawing.
class TextureCollector final : public DrawContext {
 public:
  explicit TextureCollector(Camera* cam) : cam_(cam) {}
  Camera* camera() const override { return cam_; }
  void triangles(Texture* tex, std::span<const Vertex>, std::span<const int>, Blend) override {
    if (tex && std::find(textures.begin(), textures.end(), tex) == textures.end())
      textures.push_back(tex);
  }
  void pushClip(Rect) override {}
  void popClip() override {}
  std::vector<Texture*> textures;

 private:
  Camera* cam_;
};

}  // namespace

// ============================================================================ render system

RenderSystem::RenderSystem() = default;

RenderSystem::~RenderSystem() {
  alive_.reset();
  queue_.reset();
  for (auto& [k, e] : scaled_) {
    if (e.tex) SDL_DestroyTexture(e.tex);
    SDL_FreeSurface(e.pixels);
  }
  scaled_.clear();
  for (Drawable* d : drawables_) d->registered_ = false;
  drawables_.clear();
  for (Texture* t : liveTextures()) t->releaseGpu();
  if (renderer_ && !window_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  window_.reset();
  if (surface_) SDL_FreeSurface(surface_);
}

RenderSystem& RenderSystem::get() { return App::current().system<RenderSystem>(); }

void RenderSystem::createTarget() {
  if (renderer_ || targetTried_) return;
  targetTried_ = true;
  if (App::current().mode() == RunMode::Window) {
    window_ = Window::open("Pocket Eight");
    if (window_) {
      renderer_ = window_->sdlRenderer();
      SDL_RendererInfo info{};
      software_ =
          SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
      // The window hears the app events (focus, quit, fullscreen keys) through the input,
      // which pumps SDL's queue at the start of every frame.
      Window* w = window_.get();
      std::weak_ptr<bool> alive = alive_;
      Input& in = Input::get();
      in.setEventSink([w, alive](const SDL_Event& e) {
        if (!alive.expired()) w->handleEvent(e);
      });
      in.setPumpSdl(true);
      return;
    }
    SDL_Log("render: no window could be opened; drawing off-screen instead");
  }
  surface_ =
      SDL_CreateRGBSurfaceWithFormat(0, kDesignWidth, kDesignHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface_) {
    SDL_Log("render: cannot make an off-screen surface (%s)", SDL_GetError());
    return;
  }
  renderer_ = SDL_CreateSoftwareRenderer(surface_);
  software_ = renderer_ != nullptr;
  if (!renderer_) SDL_Log("render: cannot make a software renderer (%s)", SDL_GetError());
}

bool RenderSystem::ensureTarget() {
  createTarget();
  return renderer_ != nullptr;
}

std::size_t RenderSystem::ScaledKeyHash::operator()(const ScaledKey& k) const {
  std::size_t h = std::hash<std::uint64_t>()(k.texture);
  for (int v : {k.sx, k.sy, k.sw, k.sh, k.dw, k.dh, k.turn, k.flip})
    h = h * 1000003u ^ std::hash<int>()(v);
  return h ^ std::hash<std::uint32_t>()(k.tint);
}

SDL_Texture* RenderSystem::scaledCopy(Texture& tex, const SDL_Rect& src, int dw, int dh,
                                      SDL_Color tint, int turn, SDL_RendererFlip flip,
                                      std::uint64_t* id, SDL_Surface** pixels) {
  if (dw <= 0 || dh <= 0 || dw > 4096 || dh > 4096) return nullptr;
  const std::uint32_t packed = (std::uint32_t(tint.r) << 24) | (std::uint32_t(tint.g) << 16) |
                               (std::uint32_t(tint.b) << 8) | tint.a;
  turn &= 3;
  const ScaledKey key{tex.serial(), src.x, src.y, src.w, src.h, dw, dh, turn, int(flip), packed};
  auto [it, fresh] = scaled_.try_emplace(key);
  Scaled& e = it->second;
  if (fresh) e.firstSeen = frameNo_;
  e.lastUsed = frameNo_;
  if (e.tex) {
    if (id) *id = e.id;
    if (pixels) *pixels = e.pixels;
    return e.tex;
  }
  // A size seen for the first time may be an animation passing through: wait a frame
  // (except in the first frame of a scene, when everything is new).
  if (e.firstSeen == frameNo_ && !eager_) return nullptr;
  SDL_Surface* px = tex.pixels();
  if (!px) return nullptr;
  const int ow = turn % 2 ? dh : dw, oh = turn % 2 ? dw : dh;
  SDL_Surface* view = nullptr;
  SDL_Texture* made = readableTexture(renderer_, ow, oh, &view);
  if (!made) return nullptr;
  // Scaled straight into the texture, or into a scratch surface when turned or flipped after.
  const bool turned = turn || flip != SDL_FLIP_NONE;
  SDL_Surface* out =
      turned ? SDL_CreateRGBSurfaceWithFormat(0, dw, dh, 32, SDL_PIXELFORMAT_ARGB8888) : view;
  if (!out) {
    SDL_DestroyTexture(made);
    SDL_FreeSurface(view);
    return nullptr;
  }
  SDL_Rect from = src, to{0, 0, dw, dh};
  if (from.w == dw && from.h == dh) {  // a plain copy of the pixels...
    SDL_BlendMode was = SDL_BLENDMODE_NONE;
    SDL_GetSurfaceBlendMode(px, &was);
    SDL_SetSurfaceBlendMode(px, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(px, &from, out, &to);
    SDL_SetSurfaceBlendMode(px, was);
  } else if (SDL_SoftStretchLinear(px, &from, out, &to) != 0)
    SDL_SoftStretch(px, &from, out, &to);
  if (packed != 0xFFFFFFFFu) {
    // ...with the tint multiplied in (straight alpha, as the textures are).
    for (int y = 0; y < dh; ++y) {
      auto* row =
          reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(out->pixels) + y * out->pitch);
      for (int x = 0; x < dw; ++x) {
        const std::uint32_t p = row[x];
        const std::uint32_t a = ((p >> 24) * tint.a + 127) / 255,
                            r = (((p >> 16) & 0xFF) * tint.r + 127) / 255;
        const std::uint32_t g = (((p >> 8) & 0xFF) * tint.g + 127) / 255,
                            b = ((p & 0xFF) * tint.b + 127) / 255;
        row[x] = (a << 24) | (r << 16) | (g << 8) | b;
      }
    }
  }
  if (turned) {
    // The flips, then the quarter turns clockwise, baked in.
    const bool fx = flip & SDL_FLIP_HORIZONTAL, fy = flip & SDL_FLIP_VERTICAL;
    auto at = [&](int x, int y) {
      if (fx) x = dw - 1 - x;
      if (fy) y = dh - 1 - y;
      return reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(out->pixels) +
                                                    std::ptrdiff_t(y) * out->pitch)[x];
    };
    for (int y = 0; y < oh; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(view->pixels) +
                                                   std::ptrdiff_t(y) * view->pitch);
      for (int x = 0; x < ow; ++x)
        row[x] = turn == 0   ? at(x, y)
                 : turn == 1 ? at(y, dh - 1 - x)
                 : turn == 2 ? at(dw - 1 - x, dh - 1 - y)
                             : at(dw - 1 - y, x);
    }
    SDL_FreeSurface(out);
  }
  e.tex = made;
  e.pixels = view;
  static std::uint64_t nextId = 1;
  e.id = (std::uint64_t(1) << 63) | nextId++;
  if (id) *id = e.id;
  if (pixels) *pixels = view;
  scaledPixels_ += std::size_t(dw) * std::size_t(dh);
  return e.tex;
}

RenderSystem::ScaledMap::iterator RenderSystem::dropScaled(ScaledMap::iterator it) {
  if (it->second.tex) {
    SDL_DestroyTexture(it->second.tex);
    SDL_FreeSurface(it->second.pixels);
    scaledPixels_ -= std::size_t(it->first.dw) * std::size_t(it->first.dh);
  }
  return scaled_.erase(it);
}

void RenderSystem::trimScaled() {
  // Drop what has not been drawn for two seconds, and the oldest while over 16 Mpx.
  constexpr std::size_t kBudget = 16u << 20;
  for (auto it = scaled_.begin(); it != scaled_.end();) {
    // A size or tint seen once is kept only to be recognised in the next frame.
    const bool stale = frameNo_ - it->second.lastUsed > (it->second.tex ? 120 : 0);
    if (stale || (scaledPixels_ > kBudget && frameNo_ - it->second.lastUsed > 0)) {
      it = dropScaled(it);
    } else {
      ++it;
    }
  }
}

void RenderSystem::addDrawable(Drawable& d) {
  if (d.registered_) return;
  d.registered_ = true;
  d.drawSeq_ = nextSeq_++;
  drawables_.push_back(&d);
}

void RenderSystem::removeDrawable(Drawable& d) {
  auto it = std::find(drawables_.begin(), drawables_.end(), &d);
  if (it != drawables_.end()) drawables_.erase(it);
  d.registered_ = false;
}

bool RenderSystem::captureScreenshot(std::string path) {
  if (path.empty()) return false;
  captures_.push_back(std::move(path));
  return true;
}

void RenderSystem::drawFrame() {
  Camera* cam = Camera::main();
  Color bg = cam ? cam->backgroundColor() : Color{0, 0, 0, 1};
  const SDL_Color clear{Uint8(clamp01(bg.r) * 255), Uint8(clamp01(bg.g) * 255),
                        Uint8(clamp01(bg.b) * 255), 255};

  sorted_.clear();
  for (Drawable* d : drawables_) sorted_.emplace_back(d->drawKey(), d);
  std::stable_sort(sorted_.begin(), sorted_.end(), [](const auto& a, const auto& b) {
    const DrawKey& x = a.first;
    const DrawKey& y = b.first;
    if (x.layer != y.layer) return x.layer < y.layer;
    if (x.order != y.order) return x.order < y.order;
    if (x.depth != y.depth) return x.depth > y.depth;
    return a.second->drawSeq_ < b.second->drawSeq_;
  });
  ++frameNo_;
  if (prefetch_) {
    // The first frame of a scene: read every image it draws at once, in parallel, and make
    // its scaled copies now rather than over the next frames.
    prefetch_ = false;
    eager_ = true;
    TextureCollector collect(cam);
    for (auto& [key, d] : sorted_) d->draw(collect);
    // Drawing may replace textures made in memory (a font's glyph page): only live ones.
    std::erase_if(collect.textures, [](Texture* t) { return !liveTextures().count(t); });
    Texture::decode(collect.textures);
    // Images read for earlier scenes that this one holds but does not draw (the menu's
    // background among the table's, a window's icons) are let go as well as what it showed
    // while it was built and no longer does: each scene starts with the images it draws and
    // reads the others when they first show, as on a fresh start, so memory does not build
    // up from scene to scene.
    if (sweep_) {
      sweep_ = false;
      const std::unordered_set<Texture*> drawn(collect.textures.begin(), collect.textures.end());
      std::unordered_set<std::uint64_t> dropped;
      for (Texture* t : liveTextures()) {
        if (!drawn.count(t) && t->inMemory() && t->unload()) dropped.insert(t->serial());
      }
      for (auto it = scaled_.begin(); it != scaled_.end();)
        it = dropped.count(it->first.texture) ? dropScaled(it) : std::next(it);
    }
  }
  if (!queue_) queue_ = std::make_unique<DrawQueue>();
  // The layer is kept off-screen only: a window's frame is redrawn whole.
  queue_->begin(renderer_, window_ ? nullptr : surface_, clear, fast_ && software_);
  SdlDrawContext dc(renderer_, *queue_, cam, software_ ? this : nullptr, fast_ && software_);
  for (auto& [key, d] : sorted_) d->draw(dc);
  queue_->end();
  stats_.redrawn = float(queue_->redrawnLastFrame());
  trimScaled();
  eager_ = false;
  stats_.drawables = int(sorted_.size());
  stats_.triangles = dc.trianglesThisFrame;
  frameDrawn_ = true;
}

bool RenderSystem::readPixels(std::vector<std::uint32_t>& out, int& w, int& h) {
  if (!renderer_ || !frameDrawn_) return false;
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  // The design frame inside the letterbox, in output pixels.
  float scale = std::min(float(ow) / kDesignWidth, float(oh) / kDesignHeight);
  if (!window_) scale = 1;
  SDL_Rect area{int((ow - kDesignWidth * scale) / 2), int((oh - kDesignHeight * scale) / 2),
                int(std::lround(kDesignWidth * scale)), int(std::lround(kDesignHeight * scale))};
  if (!window_) area = SDL_Rect{0, 0, ow, oh};
  // The viewport offsets reads; read the frame with no viewport or logical size in force.
  int lw = 0, lh = 0;
  SDL_RenderGetLogicalSize(renderer_, &lw, &lh);
  if (lw) SDL_RenderSetLogicalSize(renderer_, 0, 0);
  SDL_RenderSetViewport(renderer_, nullptr);
  w = area.w;
  h = area.h;
  out.assign(std::size_t(w) * std::size_t(h), 0);
  int rc = SDL_RenderReadPixels(renderer_, &area, SDL_PIXELFORMAT_ARGB8888, out.data(), w * 4);
  if (lw) SDL_RenderSetLogicalSize(renderer_, lw, lh);
  if (rc != 0) {
    SDL_Log("render: cannot read the frame (%s)", SDL_GetError());
    return false;
  }
  return true;
}

Color RenderSystem::pixelAt(Vec2 screen) {
  std::vector<std::uint32_t> px;
  int w = 0, h = 0;
  if (!readPixels(px, w, h) || w == 0 || h == 0) return {0, 0, 0, 0};
  int x = std::clamp(int(screen.x * w / kDesignWidth), 0, w - 1);
  int y = std::clamp(int((kDesignHeight - screen.y) * h / kDesignHeight), 0, h - 1);
  const std::uint32_t v = px[std::size_t(y) * std::size_t(w) + std::size_t(x)];
  return {((v >> 16) & 0xFF) / 255.f, ((v >> 8) & 0xFF) / 255.f, (v & 0xFF) / 255.f,
          ((v >> 24) & 0xFF) / 255.f};
}

namespace {
// IMG_SavePNG drops the result of closing the file, which is where a full device reports its
// failure; this closes it itself and checks.
bool savePng(SDL_Surface* s, const std::string& path) {
  SDL_RWops* out = SDL_RWFromFile(path.c_str(), "wb");
  if (!out) {
    SDL_Log("screenshot %s: cannot open (%s)", path.c_str(), SDL_GetError());
    return false;
  }
  const bool written = IMG_SavePNG_RW(s, out, 0) == 0;
  std::string why = written ? "" : IMG_GetError();
  const bool closed = SDL_RWclose(out) == 0;
  if (written && !closed) why = SDL_GetError();
  if (!written || !closed) {
    SDL_Log("screenshot %s: cannot write (%s)", path.c_str(), why.c_str());
    return false;
  }
  return true;
}
}  // namespace

bool RenderSystem::saveIfRequested() {
  if (captures_.empty()) return true;
  bool all = true;
  std::vector<std::uint32_t> px;
  int w = 0, h = 0;
  const bool ok = readPixels(px, w, h);
  SDL_Surface* s =
      ok ? SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888)
         : nullptr;
  for (const std::string& path : captures_) {
    if (!s) {
      SDL_Log("screenshot %s: no frame to save", path.c_str());
      all = false;
      continue;
    }
    if (!savePng(s, path)) all = false;
  }
  if (s) SDL_FreeSurface(s);
  captures_.clear();
  return all;
}

bool RenderSystem::drawNow() {
  if (!ensureTarget()) return false;
  drawFrame();
  return true;
}

bool RenderSystem::renderToFile(const std::string& path) {
  if (!drawNow()) return false;
  captures_.push_back(path);
  return saveIfRequested();
}

void RenderSystem::render() {
  App& app = App::current();
  if (app.headless() && captures_.empty()) return;
  if (!ensureTarget()) {
    for (auto& p : captures_) SDL_Log("screenshot %s: nothing to draw with", p.c_str());
    captures_.clear();
    return;
  }
  drawFrame();
  saveIfRequested();
  if (window_) SDL_RenderPresent(renderer_);
}

void RenderSystem::endFrame() {}

void RenderSystem::sceneLoaded() {
  Texture::trimCache();
  prefetch_ = true;
  sweep_ = false;
  // The new scene drawn once while it is built (not shown): its images read, uploaded and
  // scaled now rather than in its first frame. That frame checks again, after the start hooks,
  // and lets go of the images it does not draw.
  if (!App::current().headless() && ensureTarget()) {
    drawFrame();
    prefetch_ = true;
  }
  sweep_ = true;
}

}  // namespace p8
