#include "platform/json_text.h"

#include <cstdint>

namespace p8 {
namespace {

using nlohmann::json;

// Walks the text with the library's own lexer and stops at the first container that would go
// past the limit, so a deeply nested file costs neither stack nor a tree.
class DepthCheck : public nlohmann::json_sax<json> {
 public:
  explicit DepthCheck(int maxDepth) : max_(maxDepth) {}
  bool tooDeep = false;
  std::size_t errorAt = 0;
  std::string errorText;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return enter(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return leave(); }
  bool start_array(std::size_t) override { return enter(); }
  bool end_array() override { return leave(); }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    errorAt = position;
    errorText = ex.what();
    return false;
  }

 private:
  bool enter() {
    if (++depth_ > max_) tooDeep = true;
    return !tooDeep;
  }
  bool leave() {
    --depth_;
    return true;
  }
  int max_;
  int depth_ = 0;
};

}  // namespace

std::optional<json> parseJsonText(std::string_view text, int maxDepth, std::string* why) {
  // The lexer takes a NUL byte for the end of the input; JSON never contains one.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    *why =
        "holds a NUL byte at offset " + std::to_string(nul) + " of " + std::to_string(text.size());
    return std::nullopt;
  }
  DepthCheck check(maxDepth);
  const bool ok = json::sax_parse(text, &check, json::input_format_t::json, /*strict=*/true);
  if (check.tooDeep) {
    *why = "nests arrays or objects deeper than " + std::to_string(maxDepth) + " levels";
    return std::nullopt;
  }
  if (!ok) {
    // The library's message quotes the whole offending token, which may be long; say where
    // instead, with a short quote of the text around it.
    const std::size_t at = std::min(check.errorAt > 0 ? check.errorAt - 1 : 0, text.size());
    const std::size_t from = at > 8 ? at - 8 : 0;
    *why = "is not valid JSON (at byte " + std::to_string(at) + ", near \"" +
           textExcerpt(text.substr(from)) + "\")";
    return std::nullopt;
  }
  json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) {  // the check above accepted it, so this does not happen
    *why = "is not valid JSON";
    return std::nullopt;
  }
  return value;
}

std::string textExcerpt(std::string_view text, std::size_t limit) {
  std::string out(text.substr(0, limit));
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || u >= 0x80) c = '?';
  }
  if (text.size() > limit) out += "...";
  return out;
}

std::string jsonExcerpt(const json& value, std::size_t limit) {
  switch (value.type()) {
    case json::value_t::array:
      return "an array of " + std::to_string(value.size()) + " entries";
    case json::value_t::object:
      return "an object of " + std::to_string(value.size()) + " members";
    case json::value_t::string: {
      const auto& s = value.get_ref<const std::string&>();
      return "\"" + textExcerpt(s, limit) + "\"";
    }
    default:
      // Scalars are short; replace keeps a bad byte from throwing.
      return textExcerpt(value.dump(-1, ' ', false, json::error_handler_t::replace), limit);
  }
}

}  // namespace p8
