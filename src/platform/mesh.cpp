/*
 * Draws spheres and quads by working out their geometry on the CPU: local points go through the
 * object's matrix and the camera, get a colour and a texture coordinate, and reach the DrawContext
 * as flat shapes. draw picks the path by shape after the depth check. A sphere sheds its far side
 * by testing the winding of the projected triangles, then adds its highlight on top. The light is
 * state shared by the lit spheres, so a change shows the next time they are drawn.
 */
#include "platform/mesh.h"

#include <cmath>

#include "platform/camera.h"

namespace p8 {

namespace {
Vec3 gLight = Vec3{-0.45f, 0.55f, -0.70f}.normalized();
float gAmbient = 0.42f;
}  // namespace

Vec3 SceneLight::direction() { return gLight; }
void SceneLight::setDirection(Vec3 d) {
  // A vector of almost no length has no direction, so the earlier light stays. What is stored has
  // unit length.
  if (d.length() > 1e-6f) gLight = d.normalized();
}
float SceneLight::ambient() { return gAmbient; }
void SceneLight::setAmbient(float a) { gAmbient = clamp01(a); }

// Takes the local box's corners to the world and keeps their extremes, so a turned object is still
// enclosed. A quad has zs = 0 and simply visits its four corners twice.
Bounds MeshDrawer::bounds() const {
  const Mat4 m = transform().localToWorldMatrix();
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  const float zs = shape_ == MeshShape::Sphere ? 0.5f : 0.f;
  for (float x : {-0.5f, 0.5f})
    for (float y : {-0.5f, 0.5f})
      for (float z : {-zs, zs}) {
        Vec3 p = m.multiplyPoint({x, y, z});
        lo = Vec3::min(lo, p);
        hi = Vec3::max(hi, p);
      }
  return Bounds::fromMinMax(lo, hi);
}

void MeshDrawer::draw(DrawContext& dc) {
  Camera* cam = dc.camera();
  if (!cam || !inDepthRange(*cam, transform().position())) return;
  if (shape_ == MeshShape::Sphere)
    drawSphere(dc, *cam);
  else
    drawQuad(dc, *cam);
}

void MeshDrawer::drawSphere(DrawContext& dc, Camera& cam) {
  const Material* m = material_.get();
  Texture* tex = m && m->mainTexture ? m->mainTexture.get() : nullptr;
  const Color base = m ? m->color : Color{1, 1, 1, 1};
  const bool lit = !m || m->shader == ShaderKind::Lit;
  const Vec2 off = m ? m->mainTextureOffset : Vec2{0, 0};
  const Vec2 sc = m ? m->mainTextureScale : Vec2{1, 1};
  const bool unitScale = std::fabs(sc.x - 1) < 1e-6f && std::fabs(sc.y - 1) < 1e-6f;

  const Transform& tr = transform();
  // Fewer rings for a small ball: about one ring per screen point of radius keeps the outline
  // within a fifth of a point of a circle.
  const float radiusPx = 0.5f * std::fabs(tr.lossyScale().x) * cam.pixelsPerUnit();
  const int R = std::clamp(int(radiusPx * 0.9f), 6, rings_), S = R * 2;
  const Mat4 M = tr.localToWorldMatrix();
  const Quat rot = tr.rotation();
  const Quat toView = cam.transform().rotation().conjugate();
  // The light is turned into the camera's axes because the normals below are too; their dot
  // product needs both in one space.
  const Vec3 L = toView.rotate(SceneLight::direction()).normalized();
  const float ambient = SceneLight::ambient();

  // Each ring has one vertex more than it has segments: the last lies where the first does but
  // carries the other edge of the texture, so the map does not run backwards across the seam. R =
  // 6 and S = 12 give 7 * 13 = 91 vertices.
  verts_.resize(std::size_t((R + 1) * (S + 1)));
  normals_.resize(verts_.size());
  for (int i = 0; i <= R; ++i) {
    for (int j = 0; j <= S; ++j) {
      // Texture coordinate of this vertex, and the place on the sphere that shows it.
      float tu = float(j) / S, tv = float(i) / R, pu, pv;
      // At scale 1 the vertices keep their texture coordinates and move over the sphere instead.
      // With off.x = 0.25 the vertex at u = 0.25 takes the place of pu = 0. Longitude wraps round
      // by itself, so pu may leave 0..1; latitude does not, so pv is clamped.
      if (unitScale) {
        pu = tu - off.x;
        pv = std::clamp(tv - off.y, 0.f, 1.f);
      } else {
        // At other scales the vertices stay evenly spread and the texture coordinates are
        // computed, then held at the image's edges rather than repeated.
        pu = tu;
        pv = tv;
        tu = std::clamp(pu * sc.x + off.x, 0.f, 1.f);
        tv = std::clamp(pv * sc.y + off.y, 0.f, 1.f);
      }
      const float lon = pu * 2 * kPi - kPi;
      const float lat = kPi * 0.5f - pv * kPi;
      const Vec3 d{std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
      const Vec3 world = M.multiplyPoint(d * 0.5f);
      const Vec3 n = toView.rotate(rot.rotate(d));
      Vertex& v = verts_[std::size_t(i * (S + 1) + j)];
      const Vec3 s = cam.worldToScreenPoint(world);
      v.pos = {s.x, s.y};
      v.uv = {tu, tv};
      Color c = base;
      if (lit) {
        const float ndl = std::max(0.f, Vec3::dot(n, L));
        // The viewer looks along +z, so a normal that faces the viewer has a negative z: this is 1
        // at the middle of the ball and 0 at its rim.
        const float facing = std::max(0.f, -n.z);
        // Key light with a soft wrap, darkened towards the silhouette so the ball reads round.
        const float k = std::min(1.f, ambient + (1 - ambient) * (0.15f + 0.85f * ndl)) *
                        (0.62f + 0.38f * std::sqrt(facing));
        c = {base.r * k, base.g * k, base.b * k, base.a};
      }
      v.color = c;
      normals_[std::size_t(i * (S + 1) + j)] = n;
    }
  }
  idx_.clear();
  auto front = [&](int a, int b, int c) {
    const Vec2 pa = verts_[std::size_t(a)].pos, pb = verts_[std::size_t(b)].pos,
               pc = verts_[std::size_t(c)].pos;
    // Seen from the camera (y up on screen) an outward face winds clockwise.
    return (pb.x - pa.x) * (pc.y - pa.y) - (pb.y - pa.y) * (pc.x - pa.x) < 0;
  };
  for (int i = 0; i < R; ++i)
    for (int j = 0; j < S; ++j) {
      // a and b are neighbours on one ring, d and c lie below them on the next. At a pole two of
      // the corners coincide, and front drops the triangle without area because its test is
      // strict.
      const int a = i * (S + 1) + j, b = a + 1, d = a + S + 1, c = d + 1;
      if (front(a, d, c)) idx_.insert(idx_.end(), {a, d, c});
      if (front(a, c, b)) idx_.insert(idx_.end(), {a, c, b});
    }
  if (idx_.empty()) return;
  dc.triangles(tex, verts_, idx_,
               m && m->shader == ShaderKind::Additive ? Blend::Additive : Blend::Alpha);

  if (lit) {
    static const int glossId = Shader::propertyToID("_Gloss");
    const float gloss = m ? m->getFloat(glossId, 0.75f) : 0.75f;
    if (gloss <= 0) return;
    // The highlight sits where the light's mirror direction meets the ball.
    const Vec3 h = (L + Vec3{0, 0, -1}).normalized();
    const Vec3 centre = tr.position();
    const float radius = 0.5f * std::fabs(tr.lossyScale().x);
    const Vec2 cs = dc.worldToScreen(centre);
    const float rpx = radius * dc.pixelsPerUnit();
    // h has unit length, so its x and y are the offset from the centre in ball radii; 0.92 draws
    // the spot slightly inwards.
    const Vec2 hp = cs + Vec2{h.x, h.y} * (rpx * 0.92f);
    const float hs = rpx * 0.42f;
    auto dot = Texture::softDot();
    dc.quad(dot.get(),
            {hp + Vec2{-hs, -hs}, hp + Vec2{hs, -hs}, hp + Vec2{hs, hs}, hp + Vec2{-hs, hs}},
            {0, 1}, {1, 0}, Color{1, 1, 1, std::min(1.f, gloss) * base.a}, Blend::Additive);
  }
}

void MeshDrawer::drawQuad(DrawContext& dc, Camera& cam) {
  (void)cam;
  const Material* m = material_.get();
  Texture* tex = m && m->mainTexture ? m->mainTexture.get() : nullptr;
  const Color col = m ? m->color : Color{1, 1, 1, 1};
  const Blend blend = m && m->shader == ShaderKind::Additive ? Blend::Additive : Blend::Alpha;
  const Mat4 M = transform().localToWorldMatrix();
  auto at = [&](float px, float py) {
    return dc.worldToScreen(M.multiplyPoint({px - 0.5f, py - 0.5f, 0}));
  };
  const Vec2 off = m ? m->mainTextureOffset : Vec2{0, 0};
  const Vec2 sc = m ? m->mainTextureScale : Vec2{1, 1};
  if (!tex) {
    dc.quad(nullptr, {at(0, 0), at(1, 0), at(1, 1), at(0, 1)}, {0, 0}, {1, 1}, col, blend);
    return;
  }
  // Texture coordinate t = p * scale + offset (p from the quad's bottom-left); the texture
  // repeats, so the quad is cut where t crosses a whole number.
  const float u0 = off.x, u1 = off.x + sc.x, v0 = off.y, v1 = off.y + sc.y;
  // Lists the ends and the whole numbers strictly between them, in rising order: 0.25 and 2.25
  // give 0.25, 1, 2, 2.25. An end that is itself whole is not listed twice. The size test holds an
  // axis to at most 40 pieces however large the scale is.
  auto cuts = [](float a, float b, std::vector<float>& out) {
    out.clear();
    const float lo = std::min(a, b), hi = std::max(a, b);
    out.push_back(lo);
    for (float k = std::floor(lo) + 1; k < hi && out.size() < 40; k += 1) out.push_back(k);
    out.push_back(hi);
  };
  std::vector<float> us, vs;
  cuts(u0, u1, us);
  cuts(v0, v1, vs);
  // Turns a texture coordinate back into a place 0..1 along the quad; a scale of zero gives 0
  // instead of dividing by it.
  auto pOf = [](float t, float a, float b) {
    return std::fabs(b - a) < 1e-9f ? 0.f : (t - a) / (b - a);
  };
  for (std::size_t j = 0; j + 1 < vs.size(); ++j)
    for (std::size_t i = 0; i + 1 < us.size(); ++i) {
      const float ta = us[i], tb = us[i + 1], sa = vs[j], sb = vs[j + 1];
      // The floor is taken at the piece's middle, since its ends may sit exactly on whole numbers.
      // The piece 1..2 has its middle at 1.5, so 1 is subtracted and the whole image, 0..1, is
      // used.
      const float ku = std::floor((ta + tb) * 0.5f), kv = std::floor((sa + sb) * 0.5f);
      const float pa = pOf(ta, u0, u1), pb = pOf(tb, u0, u1);
      const float qa = pOf(sa, v0, v1), qb = pOf(sb, v0, v1);
      // A negative scale makes pa larger than pb. Sorting keeps the corners in order, and tu and
      // tv, worked out from the sorted places, then run backwards and mirror the image.
      const float x0 = std::min(pa, pb), x1 = std::max(pa, pb);
      const float y0 = std::min(qa, qb), y1 = std::max(qa, qb);
      // Texture space: u as is; v counted from the image's bottom, flipped for SDL (top = 0).
      auto tu = [&](float p) { return u0 + p * (u1 - u0) - ku; };
      auto tv = [&](float q) { return 1.f - (v0 + q * (v1 - v0) - kv); };
      dc.quad(tex, {at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1)}, {tu(x0), tv(y0)},
              {tu(x1), tv(y1)}, col, blend);
    }
}

}  // namespace p8
