// Lists of integers kept in the persistent store as one text value, the JSON of a ListWrapper:
// {"list":[2,3,7]}, compact, in list order.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace p8 {

// A record with one list field, so that a list is written as a JSON object.
template <class T>
struct ListWrapper {
  std::vector<T> list;
};

template <class T>
void to_json(nlohmann::json& j, const ListWrapper<T>& w) {
  j = nlohmann::json{{"list", w.list}};
}

class PlayerPrefsExtra {
 public:
  // The list stored under key; empty when absent, and empty (logged) when the stored text is
  // not a list of 32-bit integers in the format above.
  static std::vector<std::int32_t> GetList(std::string_view key);
  // Replaces the value under key with the list.
  static void SetList(std::string_view key, const std::vector<std::int32_t>& list);

  // The stored text of a list, and its reading back; text in any other shape gives false and
  // says why.
  static std::string encode(const std::vector<std::int32_t>& list);
  static bool decode(std::string_view text, std::vector<std::int32_t>* out, std::string* why);
};

}  // namespace p8
