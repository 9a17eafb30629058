/*
 * Turns integer lists into compact JSON text for the key-value store and back. SetList writes what
 * encode gives; GetList checks the stored type first, then lets decode test the shape and every
 * entry. Decoding is all or nothing: one bad entry makes the whole list read as empty, and reading
 * writes nothing back.
 */
#include "shell/player_prefs_extra.h"

#include <SDL.h>

#include <limits>

#include "platform/json_text.h"
#include "platform/store.h"

namespace p8 {
namespace {
// {"list":[...]} is two levels deep; a stored text nested deeper is not ours.
constexpr int kMaxDepth = 4;
}  // namespace

std::string PlayerPrefsExtra::encode(const std::vector<std::int32_t>& list) {
  // dump() with no indent is the compact form: no spaces, no line breaks.
  return nlohmann::json(ListWrapper<std::int32_t>{list}).dump();
}

// Both out and why must be non-null.
bool PlayerPrefsExtra::decode(std::string_view text, std::vector<std::int32_t>* out,
                              std::string* why) {
  out->clear();
  const std::optional<nlohmann::json> parsed = parseJsonText(text, kMaxDepth, why);
  if (!parsed) {
    *why = "the text " + *why;
    return false;
  }
  const nlohmann::json& j = *parsed;
  if (!j.is_object() || !j.contains("list")) {
    *why = "no \"list\" member";
    return false;
  }
  const nlohmann::json& list = j["list"];
  if (!list.is_array()) {
    *why = "\"list\" is not an array";
    return false;
  }
  // Entries gather in a local list, so a failure midway leaves *out empty: [1, 2.5] gives false
  // and no 1.
  std::vector<std::int32_t> values;
  values.reserve(list.size());
  for (const nlohmann::json& v : list) {
    // is_number_integer() is false for booleans and for 2.5, true for 2 but not 2.0.
    bool fits = false;
    // Unsigned is tested first because is_number_integer() is true for unsigned values too. Read
    // as a signed 64-bit number, 18446744073709551615 would become -1 and pass the range check.
    if (v.is_number_unsigned()) {
      fits = v.get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max();
    } else if (v.is_number_integer()) {
      const auto n = v.get<std::int64_t>();
      fits = n >= std::numeric_limits<std::int32_t>::min() &&
             n <= std::numeric_limits<std::int32_t>::max();
    }
    if (!fits) {
      *why = "entry " + jsonExcerpt(v) + " is not a 32-bit integer";
      return false;
    }
    values.push_back(static_cast<std::int32_t>(v.get<std::int64_t>()));
  }
  *out = std::move(values);
  return true;
}

std::vector<std::int32_t> PlayerPrefsExtra::GetList(std::string_view key) {
  std::vector<std::int32_t> list;
  std::string why;
  const auto type = PlayerPrefs::store().typeOf(key);
  // An absent key takes the default encode({}), the text {"list":[]}, and so reads as empty
  // without a log line.
  if (type && *type != StoreType::Text) {
    why = "a number, not a text";
  } else if (decode(PlayerPrefs::getString(key, encode({})), &list, &why)) {
    return list;
  }
  SDL_Log("store: \"%s\" does not hold a list (%s); reading it as empty", std::string(key).c_str(),
          why.c_str());
  return {};
}

void PlayerPrefsExtra::SetList(std::string_view key, const std::vector<std::int32_t>& list) {
  PlayerPrefs::setString(key, encode(list));
}

}  // namespace p8
