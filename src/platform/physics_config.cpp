/*
 * Supplies the stock material pairs and keeps the layer matrix as one 32-bit row per layer, where
 * bit b of row a says whether a collides with b. Single edits write both mirrored bits, while the
 * JSON path gathers whole rows first and checks them against each other before changing the
 * matrix. Names are read before rules, because rules may refer to layers by name. A format error
 * yields no matrix at all, and the project loader then falls back to one where everything
 * collides.
 */
#include "platform/physics_config.h"

#include <SDL.h>

#include <charconv>
#include <nlohmann/json.hpp>

#include "platform/resources.h"

namespace p8 {

std::vector<MaterialPair> defaultMaterialPairs() {
  return {
      {kBallMaterial, kBallMaterial, 0.95f, 0.f},
      {kBallMaterial, kCushionMaterial, 0.85f, 0.2f},
  };
}

LayerMatrix::LayerMatrix() {
  rows_.fill(0xFFFFFFFFu);
  names_[0] = "Default";
}

// Both rows change together to keep the matrix symmetric: set(8, 9, false) clears bit 9 of row 8
// and bit 8 of row 9. Out-of-range layers are ignored.
void LayerMatrix::set(int a, int b, bool collide) {
  if (a < 0 || a >= kLayers || b < 0 || b >= kLayers) return;
  if (collide) {
    rows_[a] |= 1u << b;
    rows_[b] |= 1u << a;
  } else {
    rows_[a] &= ~(1u << b);
    rows_[b] &= ~(1u << a);
  }
}

std::uint32_t LayerMatrix::mask(int layer) const {
  return (layer >= 0 && layer < kLayers) ? rows_[layer] : 0u;
}

const std::string& LayerMatrix::name(int layer) const {
  // Static because the function returns a reference, which must outlive the call.
  static const std::string none;
  return (layer >= 0 && layer < kLayers) ? names_[layer] : none;
}

void LayerMatrix::setName(int layer, std::string name) {
  if (layer >= 0 && layer < kLayers) names_[layer] = std::move(name);
}

int LayerMatrix::find(const std::string& s) const {
  // Names win over numbers, and the lowest layer wins among duplicates. Unnamed layers are
  // skipped, so an empty string matches none of them.
  for (int i = 0; i < kLayers; ++i)
    if (!names_[i].empty() && names_[i] == s) return i;
  int n = -1;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  // The whole string must be consumed, so "8x" gives -1 rather than 8.
  if (ec == std::errc() && p == s.data() + s.size() && n >= 0 && n < kLayers) return n;
  return -1;
}

std::optional<LayerMatrix> LayerMatrix::fromJson(const nlohmann::json& j, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<LayerMatrix> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (!j.is_object()) return fail("not a JSON object");
  LayerMatrix m;
  if (auto it = j.find("names"); it != j.end()) {
    if (!it->is_object()) return fail("\"names\" is not an object");
    for (auto& [key, value] : it->items()) {
      int n = -1;
      auto [p, ec] = std::from_chars(key.data(), key.data() + key.size(), n);
      if (ec != std::errc() || p != key.data() + key.size() || n < 0 || n >= kLayers)
        return fail("layer number '" + key + "' is not 0..31");
      if (!value.is_string()) return fail("name of layer " + key + " is not a string");
      m.setName(n, value.get<std::string>());
    }
  }
  auto rules = j.find("rules");
  if (rules == j.end()) return m;
  if (!rules->is_array()) return fail("\"rules\" is not a list");
  // Each rule states a layer's whole row; rows of layers without a rule stay all-colliding.
  std::array<bool, kLayers> ruled{};
  // Rows start empty, so a ruled layer with an empty list collides with no other ruled layer or
  // unruled one.
  std::array<std::uint32_t, kLayers> rows{};
  for (auto& r : *rules) {
    if (!r.is_object() || !r.contains("layer") || !r.contains("collidesWith"))
      return fail("a rule needs \"layer\" and \"collidesWith\"");
    // Integers become text so that find handles both spellings.
    auto layerName = r["layer"].is_string()
                         ? r["layer"].get<std::string>()
                         : (r["layer"].is_number_integer() ? std::to_string(r["layer"].get<int>())
                                                           : std::string("?"));
    int layer = m.find(layerName);
    if (layer < 0) return fail("unknown layer '" + layerName + "'");
    if (ruled[layer]) return fail("layer '" + layerName + "' has two rules");
    ruled[layer] = true;
    if (!r["collidesWith"].is_array()) return fail("collidesWith of '" + layerName + "'");
    for (auto& other : r["collidesWith"]) {
      std::string o =
          other.is_string()
              ? other.get<std::string>()
              : (other.is_number_integer() ? std::to_string(other.get<int>()) : std::string("?"));
      if (o == "*") {
        rows[layer] = 0xFFFFFFFFu;
        continue;
      }
      int b = m.find(o);
      if (b < 0) return fail("unknown layer '" + o + "' in the rule of '" + layerName + "'");
      rows[layer] |= 1u << b;
    }
  }
  for (int a = 0; a < kLayers; ++a)
    for (int b = 0; b < kLayers; ++b) {
      // With a single rule, for layer 8 listing only 9, the pair (10, 8) has ab true by default
      // but ba false, so c is false.
      bool ab = ruled[a] ? ((rows[a] >> b) & 1u) : true;
      bool ba = ruled[b] ? ((rows[b] >> a) & 1u) : true;
      if (ruled[a] && ruled[b] && ab != ba)
        return fail("layers " + std::to_string(a) + " and " + std::to_string(b) +
                    " disagree about colliding");
      // A ruled layer decides its pairs with unruled layers.
      bool c = ruled[a] ? ab : ba;
      // Writing row a alone suffices: the loop also visits (b, a), which reaches the same c.
      m.rows_[a] = c ? (m.rows_[a] | (1u << b)) : (m.rows_[a] & ~(1u << b));
    }
  return m;
}

LayerMatrix LayerMatrix::project() {
  auto j = Resources::loadJson("physics_layers");
  if (!j) {
    if (!Resources::dataDirUnusable())
      SDL_Log("physics: no layer matrix (data/physics_layers.json); every layer collides");
    return {};
  }
  std::string error;
  auto m = fromJson(*j, &error);
  if (!m) {
    SDL_Log("physics: data/physics_layers.json: %s; every layer collides", error.c_str());
    return {};
  }
  return *m;
}

}  // namespace p8
